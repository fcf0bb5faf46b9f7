power.study <- function(m = NULL, lag = 1,
                        kernel = "gauss", transform = "n",
                        B = 100, nsim = 1000, nh = 5, hmin = 0.5, hmax = 2, seed = 1,
                        models = 0:13, lengths = NULL, alpha = 0.05, threads = NULL,
                        dims = NULL) {
  kernel <- kernel_choice(kernel)
  transform <- transform_choice(transform)
  columns <- .power_study(optional_whole_number(m, "m"), optional_whole_numbers(dims, "dims"),
                          whole_number(lag, "lag"), kernel, transform, whole_number(B, "B"),
                          whole_number(nsim, "nsim"), whole_number(nh, "nh"), real_number(hmin, "hmin"),
                          real_number(hmax, "hmax"), whole_number(seed, "seed"), thread_count(threads),
                          whole_numbers(models, "models"),
                          if (is.null(lengths)) integer() else whole_numbers(lengths, "lengths"),
                          real_numbers(alpha, "alpha"))
  # The library's columns, in its order; kernel and transform as the
  # arguments name them.
  rows <- length(columns$model)
  columns$kernel <- rep(kernel, rows)
  columns$transform <- rep(transform, rows)
  warnings <- attr(columns, "warnings")
  table <- as.data.frame(unclass(columns)[names(columns)], stringsAsFactors = FALSE)
  attr(table, "warnings") <- warnings
  for (w in warnings) warning(w, call. = FALSE)
  table
}
