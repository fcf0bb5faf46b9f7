\name{power.study}
\alias{power.study}
\title{Monte Carlo Power of the Serial Independence Test}
\description{
  For each chosen process among fourteen built-in ones (independent noise
  and thirteen serially dependent processes), simulates \code{nsim} series,
  tests each one with \code{\link{serial.test}}'s test, and reports how often
  the test rejects: for the combined test and for each bandwidth alone, at
  each level in \code{alpha} (a p-value of at most \code{alpha} rejects).
  The same numbers as the command-line program \code{orvith_power} with
  \code{--format=tsv} for the same settings.
}
\usage{
power.study(m = NULL, lag = 1, kernel = "gauss", transform = "n", B = 100,
            nsim = 1000, nh = 5, hmin = 0.5, hmax = 2, seed = 1,
            models = 0:13, lengths = NULL, alpha = 0.05, threads = NULL,
            dims = NULL)
}
\arguments{
  \item{m, lag, kernel, transform, B, nh, hmin, hmax}{the test's settings, as
    for \code{\link{serial.test}}.}
  \item{nsim}{simulated series per process and length, at least 1.}
  \item{seed}{every process starts its random stream from this seed (1 to
    2147483646), so processes share random numbers: their powers are
    correlated, which makes differences between them more precise than
    their intervals suggest. Other seeds give independent replicates.}
  \item{models}{the processes to run, numbers from 0 to 13 (they run in
    ascending order, whatever the order given):
    0 independent noise, 1 nonlinear MA(1), 2 nonlinear MA(2), 3 product
    MA(2), 4 AR(1), 5 nonlinear AR(1), 6 sign autoregression, 7 bilinear,
    8 ARCH(1), 9 GARCH(1,1), 10 threshold AR(1), 11 logistic map, 12 Hénon
    map, 13 Hénon map with noise (the recursions are in the README and in
    \code{orvith_power}'s manual page).}
  \item{lengths}{the lengths of the tested series; \code{NULL} uses each
    process's own length (100, 50 for process 6, 20 for processes 11 to
    13).}
  \item{alpha}{the levels, each above 0 and at most 1 (a level of 1 rejects
    every series whose statistic is a number).}
  \item{threads}{as for \code{\link{serial.test}}; the result does not
    depend on it.}
  \item{dims}{\code{NULL}, or the dimensions of one test over several, as
    for \code{\link{serial.test}}: each process, length and level then has
    a row per (dimension, bandwidth), the dimension in \code{M}, and
    \code{power} is the combined test's.}
}
\details{
  The computation can be interrupted from the console; the interrupt is
  honoured between batches of tests.
}
\value{
  A data frame with one row per process, tested length, level and
  bandwidth (processes in ascending order, then lengths in the order given,
  then levels, then bandwidths from \code{hmax}), in the columns of
  \code{orvith_power --format=tsv} and in their order: \code{model},
  \code{kernel}, \code{transform} (as the arguments name them),
  \code{N} (tested length), \code{Nh}, \code{hmin}, \code{hmax},
  \code{Nsim}, \code{B}, \code{M}, \code{L}, \code{bandwidth},
  \code{power_h} (the test at this bandwidth alone), \code{power} (the
  combined test, the same on every row of a process, length and level),
  \code{name} (the process), \code{alpha}, \code{rejections_h},
  \code{power_h_lo}, \code{power_h_hi} (the 95\% Wilson interval of
  \code{power_h}), \code{rejections}, \code{power_lo}, \code{power_hi}
  (that of \code{power}), \code{not_a_number} (series whose statistic was
  not a number, counted as not rejected) and \code{seed}. Its attribute
  \code{"warnings"} holds the settings worth hearing about (a level that no
  p-value can reach with \code{B}, a grid too wide for rank scores), as a
  character vector, empty when there are none; each is also issued with
  \code{warning()}.
}
\seealso{\code{\link{serial.test}}}
\examples{
## size under independent noise and power against AR(1), a small study
p <- power.study(models = c(0, 4), B = 20, nsim = 20, nh = 3)
p[, c("name", "N", "bandwidth", "power_h", "power", "power_lo", "power_hi")]
}
\keyword{htest}
\keyword{ts}
