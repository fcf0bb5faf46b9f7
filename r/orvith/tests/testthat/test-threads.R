# Threads that cannot be started: under an address-space limit that holds
# only some of 64 threads, a test gives the p-value of one thread and a
# study that cannot have its storage stops with an error; the session goes
# on. Run in a child R, since the limit cannot be lifted again.

child <- '
library(orvith)
set.seed(5); x <- rnorm(3000)
alone <- serial.test(x, B = 100, threads = 1)$p.value
vm <- grep("^VmSize", readLines("/proc/self/status"), value = TRUE)
limit <- as.numeric(gsub("[^0-9]", "", vm)) * 1024 + 16 * 2^20
stopifnot(system(sprintf("prlimit --pid %d --as=%.0f", Sys.getpid(), limit)) == 0)
r <- serial.test(x, B = 100, threads = 64)$p.value
cat("same:", identical(r, alone), "\n")
p <- tryCatch({ power.study(models = 0, nsim = 20, B = 20, lengths = 100, threads = 64); "done" },
              error = function(e) conditionMessage(e))
cat("study:", p, "\n")
cat("after\n")
'

test_that("threads that cannot be started leave the session running", {
  skip_if_not(file.exists("/proc/self/status") && nzchar(Sys.which("prlimit")), "needs Linux and prlimit")
  script <- tempfile(fileext = ".R")
  writeLines(child, script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = TRUE,
                 env = c(sprintf("R_LIBS=%s", paste(.libPaths(), collapse = ":")), "OMP_NUM_THREADS=64"))
  expect_null(attr(out, "status"))
  expect_true("same: TRUE " %in% out)
  # Done on the threads it could start, out of memory on them, or refused
  # up front because the storage of 64 study threads cannot be had.
  expect_true(any(out %in% c("study: done ", "study: out of memory ") |
                  grepl("^study: .*cannot obtain storage for ", out)))
  expect_identical(tail(out, 1), "after")
})
