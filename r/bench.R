# bench.R: serial.test beside tseries::bds.test(x, m = 3) on the same series,
# in one R process. Prints each median time and the ratio bds / serial
# (above 1: the exact test is the faster).
#   Rscript r/bench.R            (orvith and tseries installed)
# N = 1000, 5000, 20000 with all cores; N = 100 on one thread.

suppressPackageStartupMessages({
  library(orvith)
  library(tseries)
})

median_time <- function(f, reps) {
  f()  # warm-up: plans, buffers, threads
  stats::median(vapply(seq_len(reps), function(i) system.time(f())[["elapsed"]], numeric(1)))
}

# Repeats a fast call enough times that the clock's resolution does not matter.
per_call <- function(f, calls) function() for (i in seq_len(calls)) f()

cases <- list(
  list(n = 100, threads = 1L, calls = 200L, reps = 5L),
  list(n = 1000, threads = NULL, calls = 5L, reps = 5L),
  list(n = 5000, threads = NULL, calls = 1L, reps = 3L),
  list(n = 20000, threads = NULL, calls = 1L, reps = 3L))

cat(sprintf("cores: %d; serial.test defaults (m = 3, B = 100, nh = 5); bds.test(x, m = 3)\n",
            parallel::detectCores()))
cat(sprintf("%7s %8s %14s %14s %8s\n", "N", "threads", "serial.test s", "bds.test s", "ratio"))
set.seed(1)
for (cs in cases) {
  x <- rnorm(cs$n)
  orvith_s <- median_time(per_call(function() serial.test(x, threads = cs$threads), cs$calls),
                          cs$reps) / cs$calls
  bds_s <- median_time(per_call(function() bds.test(x, m = 3), cs$calls), cs$reps) / cs$calls
  cat(sprintf("%7d %8s %14.5f %14.5f %8.2f\n", cs$n,
              if (is.null(cs$threads)) "all" else cs$threads, orvith_s, bds_s, bds_s / orvith_s))
}
