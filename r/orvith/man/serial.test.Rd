\name{serial.test}
\alias{serial.test}
\title{Exact Permutation Test of Serial Independence}
\description{
  Tests the null hypothesis that a univariate series is a sequence of
  independent, identically distributed values. The series is embedded in
  delay vectors \eqn{(x_i, x_{i+L}, \ldots, x_{i+(m-1)L})}; a kernel quadratic
  form measures how far their joint distribution is from the product of the
  distributions of their coordinates, on a geometric grid of \code{nh}
  bandwidths from \code{hmax} down to \code{hmin}. Each bandwidth's statistic
  is compared with those of \code{B - 1} random permutations of the series to
  give a permutation p-value (ties broken at random); the bandwidths are
  combined by calibrating the smallest of the p-values on the same
  permutations. Under independence every ordering of the values is equally
  likely, so the test is exact at every sample size: no asymptotic
  distribution and no assumption about the marginal distribution.
}
\usage{
serial.test(x, m = NULL, lag = 1, kernel = "gauss", transform = "n",
            B = 100, nh = 5, hmin = 0.5, hmax = 2, seed = 1, threads = NULL,
            dims = NULL)
}
\arguments{
  \item{x}{a numeric vector or univariate \code{ts}, in time order, without
    missing or infinite values. A logical vector is refused: give
    \code{as.numeric(x)} if 0 and 1 are meant. A matrix, a \code{ts} of
    several columns or a data frame holds several series, one per column,
    each tested with the same settings (see Value).}
  \item{m}{the embedding dimension: coordinates per delay vector, at least 1;
    the same as \code{dims = m}. \code{NULL} with \code{dims} also
    \code{NULL}: 3. The series needs at least \code{(m - 1) * lag + 1}
    values.}
  \item{lag}{the lag between successive coordinates of a delay vector, at
    least 1.}
  \item{kernel}{the kernel: Gaussian, Cauchy or double exponential, by its
    name or an unambiguous start of it (\code{"g"}, \code{"c"}, \code{"d"}).}
  \item{transform}{the marginal transform applied to the series before the
    test: \code{"n"} subtracts the mean and divides by the sample standard
    deviation; \code{"u"} replaces each value by its rank score
    \eqn{(r + 1)/(N + 1)}, \eqn{r = 0, \ldots, N - 1}; \code{"c"} takes the
    Cauchy quantiles of those scores, then standardises; \code{"a"} takes
    absolute values, then standardises; \code{"none"} leaves the series as it
    is.}
  \item{B}{the number of replicates: the series and \code{B - 1}
    permutations of it, at least 1. Every p-value is a multiple of
    \code{1/B}.}
  \item{nh}{the number of bandwidths, at least 1.}
  \item{hmin, hmax}{the last and the first bandwidth of the grid, positive;
    the grid runs from \code{hmax} to \code{hmin} in a constant ratio.}
  \item{seed}{the seed of the test's random stream, a whole number from 1 to
    2147483646. The same series, settings and seed give the same result on
    every run, machine and number of threads, and the same numbers as the
    command-line program \code{orvith_data} with \code{--seed}. Different
    seeds give independent replicates of the test.}
  \item{threads}{the largest number of threads to use; \code{NULL} or 0 uses all
    available cores (those the session may run on, or \env{OMP_NUM_THREADS}
    when it is set). The result does not depend on it: threads that cannot
    be started leave the test to those that could.}
  \item{dims}{\code{NULL}, or several embedding dimensions in one test
    (whole numbers of at least 1, ascending, without repeats), instead of
    \code{m}: every (dimension, bandwidth) gets its p-value from the same
    permutations, all dimensions use the delay vectors of the largest, and
    the overall p-value combines them all exactly as it combines the
    bandwidths. One dimension is the test at that \code{m}; giving both
    \code{m} and \code{dims} is refused.}
}
\details{
  A large statistic is evidence of dependence. For each bandwidth the
  p-value is the fraction of the \code{B} replicates whose statistic is at
  least as large as the observed one, the observed one taking a random place
  among its exact ties. The smallest of the observed p-values is the test
  statistic of the combined test (\code{statistic}, \dQuote{min p}); its own
  p-value is the fraction of replicates whose smallest p-value is at most the
  observed one, found from the same permutations, so that testing at several
  bandwidths costs nothing in size.

  The computation can be interrupted from the console (Ctrl-C, Esc): the
  interrupt is honoured between batches of permutations.
}
\value{
  A list of class \code{"htest"}:
  \item{statistic}{the smallest per-bandwidth p-value of the observed series
    (\dQuote{min p}), the statistic of the combined test.}
  \item{parameter}{\code{m}, \code{lag} and \code{B}.}
  \item{p.value}{the overall p-value, a multiple of \code{1/B}.}
  \item{method}{a description of the test and its settings.}
  \item{data.name}{the name of the series.}
  \item{alternative}{\code{"serial dependence"}.}
  \item{pvalues}{the per-bandwidth p-values of the observed series, named by
    bandwidth, \code{hmax} first.}
  \item{statistics}{the observed kernel statistic at each bandwidth, on the
    test's own scale (larger is more dependent), named likewise.}
  \item{bandwidths}{the bandwidth grid, \code{hmax} first.}
  \item{dims}{the embedding dimension of each entry of \code{pvalues} and
    \code{statistics} (with several \code{dims}, dimension-major and
    named \code{"M=2,h=2"} and so on).}
  \item{kernel, transform, seed}{the settings used.}
  \item{n}{the length of the series.}
  \item{settings}{every setting of the test, as a list by the arguments'
    names: \code{dims}, \code{lag}, \code{kernel}, \code{transform},
    \code{B}, \code{nh}, \code{hmin}, \code{hmax}, \code{seed}.}
  \item{warnings}{settings worth hearing about before trusting the result
    (too few replicates to reject at 5\%, a grid too wide for rank scores),
    as a character vector, empty when there are none; they change no
    number. Each is also issued with \code{warning()}.}

  For a matrix or data frame \code{x}, a data frame of one row per column,
  named as the columns (\code{V1}, \code{V2}, \dots without names):
  \code{series}, \code{statistic}, \code{p.value}, \code{n},
  \code{method}, \code{alternative}, \code{data.name}, the list columns
  \code{parameter}, \code{pvalues}, \code{statistics}, \code{bandwidths},
  \code{dims}, \code{settings} and \code{warnings}, and \code{kernel},
  \code{transform}, \code{seed}; the attribute \code{"results"} holds each
  column's \code{"htest"}, exactly what \code{serial.test} on that column
  alone gives. Each warning is issued once. The same names in Python and on
  the command line: \file{docs/names.md} of the sources.
}
\seealso{
  \code{\link{power.study}} for the test's power against fourteen built-in
  processes.
}
\examples{
## an ARCH(1) series: uncorrelated, but not independent
set.seed(7)
n <- 300
e <- rnorm(n)
x <- numeric(n)
for (t in 2:n) x[t] <- e[t] * sqrt(1 + 0.4 * x[t - 1]^2)
res <- serial.test(x)
res
res$pvalues

## independent noise, as a ts, with the Cauchy kernel on rank scores
serial.test(ts(rnorm(100)), kernel = "cauchy", transform = "u", B = 200)

## the same test from another seed: another draw of the permutations
serial.test(x, seed = 2)$p.value

## several series at once: one row per column
serial.test(cbind(arch = x, noise = rnorm(n)))[, c("statistic", "p.value")]
}
\keyword{htest}
\keyword{ts}
