power.study <- function(m = 3, lag = 1,
                        kernel = c("gauss", "cauchy", "doubexp"),
                        transform = c("n", "u", "c", "a", "none"),
                        B = 100, nsim = 1000, nh = 5, hmin = 0.5, hmax = 2, seed = 1,
                        models = 0:13, lengths = NULL, alpha = 0.05, threads = NULL,
                        dims = NULL) {
  kernel <- kernel_choice(kernel)
  transform <- transform_choice(transform)
  m <- whole_number(m, "m", 1L)
  lag <- whole_number(lag, "lag", 1L)
  B <- whole_number(B, "B", 1L)
  nsim <- whole_number(nsim, "nsim", 1L)
  nh <- whole_number(nh, "nh", 1L)
  hmin <- positive_number(hmin, "hmin")
  hmax <- positive_number(hmax, "hmax")
  seed <- seed_value(seed)
  threads <- thread_count(threads)
  dims <- dimension_list(dims)
  if (length(dims) > 0L) m <- max(dims)
  models <- whole_numbers(models, "models", 0L, 13L)
  lengths <- if (is.null(lengths)) integer() else whole_numbers(lengths, "lengths", 1L)
  alpha <- level_list(alpha)

  columns <- with_argument_names(.power_study(m, dims, lag, kernel, transform, B, nsim, nh, hmin, hmax,
                                              seed, threads, models, lengths, alpha))
  rows <- length(columns$model)
  # the columns of orvith_power --format=tsv, in its order; kernel and
  # transform as the arguments name them
  columns <- c(columns[1L], list(kernel = rep(kernel, rows), transform = rep(transform, rows)),
               columns[-1L], list(seed = rep(seed, rows)))
  as.data.frame(columns, stringsAsFactors = FALSE)
}

whole_numbers <- function(values, name, lower, upper = .Machine$integer.max) {
  if (!is.numeric(values) || length(values) == 0L || anyNA(values) ||
      any(!is.finite(values)) || any(values != round(values))) {
    stop(sprintf("'%s' must be a non-empty vector of whole numbers", name), call. = FALSE)
  }
  bad <- values[values < lower | values > upper]
  if (length(bad) > 0L) {
    range <- if (upper == .Machine$integer.max) sprintf("at least %d", lower)
             else sprintf("between %d and %d", lower, upper)
    stop(sprintf("'%s' must be %s: %s is not", name, range, format(bad[1L])), call. = FALSE)
  }
  as.integer(values)
}
