# Argument conversions shared by serial.test and power.study: each stops,
# naming the argument, when a value is not of the type R passes on. The
# values' ranges are the library's to check; its refusals reach R worded
# with the arguments' names.

whole_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      !is.finite(value) || value != round(value) || abs(value) > .Machine$integer.max) {
    stop(sprintf("'%s' must be a single whole number", name), call. = FALSE)
  }
  as.integer(value)
}

whole_numbers <- function(values, name) {
  if (!is.numeric(values) || length(values) == 0L || anyNA(values) ||
      any(!is.finite(values)) || any(values != round(values)) ||
      any(abs(values) > .Machine$integer.max)) {
    stop(sprintf("'%s' must be a non-empty vector of whole numbers", name), call. = FALSE)
  }
  as.integer(values)
}

real_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value)) {
    stop(sprintf("'%s' must be a single number", name), call. = FALSE)
  }
  as.double(value)
}

real_numbers <- function(values, name) {
  if (!is.numeric(values) || length(values) == 0L || anyNA(values)) {
    stop(sprintf("'%s' must be a non-empty vector of numbers", name), call. = FALSE)
  }
  as.double(values)
}

# One of the choices, or an unambiguous start of one (as match.arg allows);
# the default, the whole vector of choices, is its first. `short` names the
# letters that stand for the choices, shown in the message.
one_of <- function(value, name, choices, short = NULL) {
  if (identical(value, choices)) return(choices[[1L]])
  if (is.character(value) && length(value) == 1L && !is.na(value) && nzchar(value)) {
    if (!is.null(short) && value %in% short) return(choices[[match(value, short)]])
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

# The library's kernels by word, the letters standing for them.
kernel_choice <- function(kernel) {
  k <- .kernel_table()
  if (identical(kernel, k$word)) return(k$word[[1L]])
  one_of(kernel, "kernel", k$word, short = k$letter)
}

# The transforms by letter, and "none" for the one without.
transform_codes <- function() {
  t <- .transform_table()
  ifelse(nzchar(t$letter), t$letter, t$word)
}

transform_choice <- function(transform) one_of(transform, "transform", transform_codes())

kernel_name <- function(kernel) {
  k <- .kernel_table()
  k$name[k$word == kernel]
}

transform_description <- function(transform) {
  .transform_table()$description[transform_codes() == transform]
}

# NULL means all available cores, which the library spells 0.
thread_count <- function(threads) {
  if (is.null(threads)) return(0L)
  whole_number(threads, "threads")
}

# NULL stays NULL: the library takes m or dims, and refuses both.
optional_whole_number <- function(value, name) if (is.null(value)) NULL else whole_number(value, name)
optional_whole_numbers <- function(values, name) if (is.null(values)) NULL else whole_numbers(values, name)
