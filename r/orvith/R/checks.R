# Argument checks shared by serial.test and power.study: each stops with a
# message naming the argument and what is wrong with it.

whole_number <- function(value, name, lower, upper = .Machine$integer.max) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      !is.finite(value) || value != round(value)) {
    stop(sprintf("'%s' must be a single whole number", name), call. = FALSE)
  }
  if (value < lower || value > upper) {
    if (upper == .Machine$integer.max) {
      stop(sprintf("'%s' must be at least %d, not %s", name, lower, format(value)), call. = FALSE)
    }
    stop(sprintf("'%s' must be between %d and %d, not %s", name, lower, upper, format(value)),
         call. = FALSE)
  }
  as.integer(value)
}

positive_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      !is.finite(value) || value <= 0) {
    stop(sprintf("'%s' must be a single positive finite number", name), call. = FALSE)
  }
  as.double(value)
}

# One of the choices, or an unambiguous start of one (as match.arg allows);
# the default, the whole vector of choices, is its first. `short` names the
# letters that stand for the choices, shown in the message.
one_of <- function(value, name, choices, short = NULL) {
  if (identical(value, choices)) return(choices[[1L]])
  if (is.character(value) && length(value) == 1L && !is.na(value) && nzchar(value)) {
    i <- pmatch(value, choices)
    if (!is.na(i)) return(choices[[i]])
  }
  shown <- if (is.character(value) && length(value) == 1L) sprintf("'%s'", value)
           else paste(deparse(value), collapse = " ")
  stop(sprintf("'%s' must be one of %s%s, not %s", name,
               paste0("'", choices, "'", collapse = ", "),
               if (is.null(short)) "" else sprintf(" (or %s)", paste(short, collapse = ", ")),
               shown), call. = FALSE)
}

kernel_choice <- function(kernel) {
  one_of(kernel, "kernel", c("gauss", "cauchy", "doubexp"), short = c("g", "c", "d"))
}

transform_choice <- function(transform) one_of(transform, "transform", c("n", "u", "c", "a", "none"))

# Levels above 0 and at most 1: a p-value of at most alpha rejects, so
# alpha = 1 rejects every series, as the programs allow.
level_list <- function(alpha) {
  if (!is.numeric(alpha) || length(alpha) == 0L || anyNA(alpha) || any(alpha <= 0 | alpha > 1)) {
    stop("'alpha' must hold levels above 0 and at most 1", call. = FALSE)
  }
  as.double(alpha)
}

# NULL means all available cores, which the library spells 0.
thread_count <- function(threads) {
  if (is.null(threads)) return(0L)
  whole_number(threads, "threads", 1L)
}

# Seeds 1..2147483646: the stream starts from the state -seed.
seed_value <- function(seed) whole_number(seed, "seed", 1L, 2147483646L)

# NULL: no list (the one dimension m); else whole numbers of at least 1 in
# ascending order without repeats.
dimension_list <- function(dims) {
  if (is.null(dims)) return(integer())
  dims <- whole_numbers(dims, "dims", 1L)
  if (any(diff(dims) <= 0L)) {
    stop("'dims' must be in ascending order without repeats", call. = FALSE)
  }
  dims
}

kernel_names <- c(gauss = "Gaussian", cauchy = "Cauchy", doubexp = "double-exponential")
transform_names <- c(n = "scaled values", u = "rank scores", c = "Cauchy rank scores",
                     a = "scaled absolute values", none = "raw values")

# The library's refusals name the programs' settings (M, L, B, Nh, Nsim) or
# the series without a name; R's name the argument. A message of another
# shape passes unchanged.
argument_renames <- list(
  c("^(M = [0-9]+ and L = [0-9]+ give)", "'m' and 'lag': \\1"),
  c("^M ", "'m' (M) "), c("^L ", "'lag' (L) "), c("^B ", "'B' "), c("^Nh ", "'nh' (Nh) "),
  c("^Nsim ", "'nsim' (Nsim) "),
  c("^(cannot obtain storage for B = [0-9]+ replicates of Nh = )", "'B' and 'nh': \\1"),
  c("^(hmin|hmax|lengths|models|seed|threads|dims)\\b", "'\\1'"),
  c("^levels ", "'alpha': levels "),
  c("^(all [0-9]+ values are equal|the transform with code|value [0-9]+ of the series|a series of )",
    "'x': \\1"))

named_argument <- function(message) {
  for (rule in argument_renames) {
    if (grepl(rule[[1L]], message, perl = TRUE)) return(sub(rule[[1L]], rule[[2L]], message, perl = TRUE))
  }
  message
}

# Evaluates a call of the library, stopping with its refusal in R's terms;
# an interrupt is no error and passes through.
with_argument_names <- function(expr) {
  tryCatch(expr, error = function(e) stop(named_argument(conditionMessage(e)), call. = FALSE))
}
