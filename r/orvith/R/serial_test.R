serial.test <- function(x, m = 3, lag = 1,
                        kernel = c("gauss", "cauchy", "doubexp"),
                        transform = c("n", "u", "c", "a", "none"),
                        B = 100, nh = 5, hmin = 0.5, hmax = 2, seed = 1, threads = NULL,
                        dims = NULL) {
  data.name <- deparse1(substitute(x))
  kernel <- kernel_choice(kernel)
  transform <- transform_choice(transform)
  x <- series_values(x)
  m <- whole_number(m, "m", 1L)
  lag <- whole_number(lag, "lag", 1L)
  B <- whole_number(B, "B", 1L)
  nh <- whole_number(nh, "nh", 1L)
  hmin <- positive_number(hmin, "hmin")
  hmax <- positive_number(hmax, "hmax")
  seed <- seed_value(seed)
  threads <- thread_count(threads)
  dims <- dimension_list(dims)
  if (length(dims) > 0L) m <- max(dims)  # the largest dimension's delay vectors serve all
  needed <- (m - 1) * lag + 1
  if (length(x) < needed) {
    stop(sprintf("'x' has %d values, too few for m = %d and lag = %d (at least %s are needed)",
                 length(x), m, lag, format(needed)), call. = FALSE)
  }

  r <- with_argument_names(.serial_test(x, m, dims, lag, kernel, transform, B, nh, hmin, hmax, seed,
                                        threads))

  h <- signif(r$bandwidths, 4)
  entries <- if (length(dims) > 1L) paste0("M=", r$dims, ",h=", h) else paste0("h=", h)
  pvalues <- stats::setNames(r$pvalues, entries)
  statistics <- stats::setNames(r$statistic, entries)
  structure(list(
    statistic = c("min p" = min(r$pvalues)),
    parameter = c(m = m, lag = lag, B = B),
    p.value = r$pvalue,
    method = sprintf(
      "Permutation test of serial independence (%s%s kernel, %d bandwidth%s from %g to %g, %s)",
      if (length(dims) > 1L) sprintf("dimensions %s, ", paste(dims, collapse = ", ")) else "",
      kernel_names[[kernel]], nh, if (nh == 1L) "" else "s", hmax, hmin,
      transform_names[[transform]]),
    data.name = data.name,
    alternative = "serial dependence",
    pvalues = pvalues,
    statistics = statistics,
    bandwidths = r$bandwidths,
    dims = r$dims,
    kernel = kernel,
    transform = transform,
    seed = seed,
    n = r$n
  ), class = "htest")
}

# A numeric vector or univariate ts as plain doubles, refusing what the test
# cannot use.
series_values <- function(x) {
  if (stats::is.ts(x) && NCOL(x) > 1L) {
    stop("'x' must be a univariate series: this ts has ", NCOL(x), " columns", call. = FALSE)
  }
  if (is.logical(x)) {
    stop("'x' must be a numeric vector or ts, not logical (as.numeric(x) if 0 and 1 are meant)",
         call. = FALSE)
  }
  if (!is.numeric(x)) {
    stop("'x' must be a numeric vector or ts, not ", class(x)[1L], call. = FALSE)
  }
  if (!is.null(dim(x)) && !stats::is.ts(x) && sum(dim(x) > 1L) > 1L) {
    stop("'x' must be a univariate series, not a matrix", call. = FALSE)
  }
  x <- as.double(x)
  missing <- sum(is.na(x))
  if (missing > 0L) {
    stop(sprintf("'x' has %d missing value%s (NA or NaN), the first at position %d",
                 missing, if (missing == 1L) "" else "s", which(is.na(x))[1L]), call. = FALSE)
  }
  infinite <- sum(is.infinite(x))
  if (infinite > 0L) {
    stop(sprintf("'x' has %d infinite value%s, the first at position %d",
                 infinite, if (infinite == 1L) "" else "s", which(is.infinite(x))[1L]),
         call. = FALSE)
  }
  x
}
