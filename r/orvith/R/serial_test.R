serial.test <- function(x, m = NULL, lag = 1, kernel = "gauss", transform = "n",
                        B = 100, nh = 5, hmin = 0.5, hmax = 2, seed = 1, threads = NULL,
                        dims = NULL) {
  data.name <- deparse1(substitute(x))
  if (is.data.frame(x) || (is.matrix(x) && ncol(x) > 1L)) {
    return(serial_tests(x, data.name, m = m, lag = lag, kernel = kernel, transform = transform, B = B,
                        nh = nh, hmin = hmin, hmax = hmax, seed = seed, threads = threads, dims = dims))
  }
  r <- serial_test_one(x, data.name, m, lag, kernel, transform, B, nh, hmin, hmax, seed, threads, dims)
  for (w in r$warnings) warning(w, call. = FALSE)
  r
}

# One series' htest, its warnings in the result but not yet issued.
serial_test_one <- function(x, data.name, m, lag, kernel, transform, B, nh, hmin, hmax, seed, threads,
                            dims) {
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
  statistics <- stats::setNames(r$statistics, entries)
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
    settings = list(dims = tested, lag = lag, kernel = kernel, transform = transform, B = B, nh = nh,
                    hmin = hmin, hmax = hmax, seed = seed),
    warnings = r$warnings
  ), class = "htest")
}

# Each column of a matrix or data frame tested alone with the same settings:
# a data frame of one row per column, named as the columns, with the htest's
# fields (the vectors among them as list columns) and each column's htest in
# the attribute "results". Each warning is issued once.
serial_tests <- function(x, data.name, ...) {
  labels <- colnames(x)
  if (is.null(labels)) labels <- paste0("V", seq_len(ncol(x)))
  if (ncol(x) == 0L) stop("'x' has no columns to test", call. = FALSE)
  results <- lapply(seq_len(ncol(x)), function(j) {
    column <- if (is.data.frame(x)) x[[j]] else x[, j]
    tryCatch(serial_test_one(column, sprintf("%s[, \"%s\"]", data.name, labels[[j]]), ...),
             error = function(e) stop(sprintf("column '%s' of 'x': %s", labels[[j]], conditionMessage(e)),
                                      call. = FALSE))
  })
  names(results) <- labels
  field <- function(name) lapply(results, `[[`, name)
  rows <- data.frame(series = labels,
                     statistic = vapply(results, function(r) unname(r$statistic), 0),
                     p.value = vapply(results, `[[`, 0, "p.value"),
                     n = vapply(results, `[[`, 0L, "n"),
                     method = vapply(results, `[[`, "", "method"),
                     alternative = vapply(results, `[[`, "", "alternative"),
                     data.name = vapply(results, `[[`, "", "data.name"),
                     row.names = labels, stringsAsFactors = FALSE)
  for (name in c("parameter", "pvalues", "statistics", "bandwidths", "dims", "settings", "warnings")) {
    rows[[name]] <- I(unname(field(name)))
  }
  rows$kernel <- vapply(results, `[[`, "", "kernel")
  rows$transform <- vapply(results, `[[`, "", "transform")
  rows$seed <- vapply(results, `[[`, 0L, "seed")
  attr(rows, "results") <- results
  for (w in unique(unlist(field("warnings")))) warning(w, call. = FALSE)
  rows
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
