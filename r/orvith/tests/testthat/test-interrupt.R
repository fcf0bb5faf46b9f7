# Ctrl-C during a long computation: the library stops between batches and R
# gets its interrupt, with nothing left running.

# Raises SIGINT just before run() and reports whether run() was reached and
# how it ended. R itself may take the interrupt before run() is called:
# then the attempt is made again.
interrupt_during <- function(run) {
  for (attempt in 1:20) {
    entered <- FALSE
    got <- tryCatch({
      tools::pskill(Sys.getpid(), tools::SIGINT)
      entered <- TRUE
      run()
      "finished"
    }, interrupt = function(e) "interrupted")
    if (entered) return(got)
  }
  "never reached"
}

test_that("a long test or study stops at an interrupt and R carries on", {
  set.seed(5)
  x <- rnorm(3000)
  # uninterrupted, each of these would run for minutes
  expect_identical(interrupt_during(function() serial.test(x, B = 1e6, threads = 1)),
                   "interrupted")
  expect_identical(interrupt_during(function() power.study(models = 0, nsim = 1e6, threads = 1)),
                   "interrupted")
  # nothing is left behind: the next calls run as usual
  expect_s3_class(serial.test(x[1:100], B = 20), "htest")
  expect_identical(nrow(power.study(models = 4, nsim = 2, B = 20, nh = 2)), 2L)
})
