serial.test <- function(x, m = NULL, lag = 1, kernel = "gauss", transform = "n",
                        B = 100, nh = 5, hmin = 0.5, hmax = 2, seed = 1, threads = NULL,
                        dims = NULL) {
  data.name <- deparse1(substitute(x))
  kernel <- kernel_choice(kernel)
  transform <- transform_choice(transform)
  x <- series_values(x)
  lag <- whole_number(lag, "lag")
  B <- whole_number(B, "B")
  nh <- whole_number(nh, "nh")
  seed <- whole_number(seed, "seed")
  r <- .serial_test(x, optional_whole_number(m, "m"), optional_whole_numbers(dims, "dims"), lag, kernel,
                    transform, B, nh, real_number(hmin, "hmin"), real_number(hmax, "hmax"), seed,
                    thread_count(threads))

  tested <- unique(r$dims)
  h <- signif(r$bandwidths, 4)
  entries <- if (length(tested) > 1L) paste0("M=", r$dims, ",h=", h) else paste0("h=", h)
  pvalues <- stats::setNames(r$pvalues, entries)
  statistics <- stats::setNames(r$statistic, entries)
  structure(list(
    statistic = c("min p" = min(r$pvalues)),
    parameter = c(m = max(tested), lag = lag, B = B),
    p.value = r$pvalue,
    method = sprintf(
      "Permutation test of serial independence (%s%s kernel, %d bandwidth%s from %g to %g, %s)",
      if (length(tested) > 1L) sprintf("dimensions %s, ", paste(tested, collapse = ", ")) else "",
      kernel_name(kernel), nh, if (nh == 1L) "" else "s", r$bandwidths[[1L]],
      r$bandwidths[[length(r$bandwidths)]], transform_description(transform)),
    data.name = data.name,
    alternative = "serial dependence",
    pvalues = pvalues,
    statistics = statistics,
    bandwidths = r$bandwidths,
    dims = r$dims,
    kernel = kernel,
    transform = transform,
    seed = seed,
    n = r$n,
    warnings = r$warnings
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
