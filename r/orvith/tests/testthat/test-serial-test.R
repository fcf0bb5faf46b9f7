# The htest that serial.test returns, its inputs and its refusals.

# The statistic recomputed from its definition: J - 2 W per bandwidth.
statistic_by_definition <- function(x, m, lag, kernel, h, nvec = length(x) - (m - 1) * lag) {
  K <- switch(kernel,
              gauss = function(d, h) exp(-d^2 / (4 * h^2)),
              doubexp = function(d, h) exp(-abs(d) / (4 * h)),
              cauchy = function(d, h) 1 / (1 + d^2 / h^2))
  coordinate <- function(l) seq_len(nvec) + l * lag
  vapply(h, function(hk) {
    C1 <- rowMeans(K(outer(x, x, "-"), hk))
    joint <- Reduce(`*`, lapply(0:(m - 1), function(l) {
      xl <- x[coordinate(l)]
      K(outer(xl, xl, "-"), hk)
    }))
    cross <- Reduce(`*`, lapply(0:(m - 1), function(l) C1[coordinate(l)]))
    mean(joint) - 2 * mean(cross)
  }, numeric(1))
}

test_that("the result is an htest that prints in the standard layout", {
  x <- c(0.41, -1.37, 2.2, 0.95, -0.31, 1.64, -2.05, 0.12, 0.77, -0.58, 1.03, -1.21)
  res <- serial.test(x, B = 40, nh = 3)
  expect_s3_class(res, "htest")
  expect_named(res$statistic, "min p")
  expect_identical(res$parameter, c(m = 3L, lag = 1L, B = 40L))
  expect_identical(unname(res$statistic), min(res$pvalues))
  expect_length(res$pvalues, 3L)
  expect_length(res$statistics, 3L)
  expect_identical(names(res$pvalues), names(res$statistics))
  expect_equal(res$bandwidths, c(2, 1, 0.5))
  expect_identical(res$data.name, "x")
  expect_identical(res$n, length(x))
  # every p-value is a multiple of 1/B between 1/B and 1
  for (p in c(res$p.value, res$pvalues)) {
    expect_true(p >= 1 / 40 && p <= 1)
    expect_equal(p * 40, round(p * 40))
  }
  out <- capture.output(print(res))
  expect_match(out, "Permutation test of serial independence", fixed = TRUE, all = FALSE)
  expect_match(out, "^data:  x$", all = FALSE)
  expect_match(out, "^min p = [0-9.]+, m = 3, lag = 1, B = 40, p-value = [0-9.]+$", all = FALSE)
  expect_match(out, "^alternative hypothesis: serial dependence$", all = FALSE)
})

test_that("the per-bandwidth statistics are J - 2W of the definition", {
  x <- c(0.83, -0.27, 1.91, -1.44, 0.05, 2.385, -0.66, 1.12, -2.01, 0.48, 0.97, -0.13, 1.58)
  cases <- expand.grid(kernel = c("gauss", "cauchy", "doubexp"), m = 1:3, lag = 1:2,
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    res <- serial.test(x, m = cs$m, lag = cs$lag, kernel = cs$kernel, transform = "none",
                       B = 5, nh = 4, hmin = 0.3, hmax = 2.5)
    expect_equal(unname(res$statistics),
                 statistic_by_definition(x, cs$m, cs$lag, cs$kernel, res$bandwidths),
                 tolerance = 1e-12, label = paste(cs, collapse = " "))
  }
  # by hand: x = (0, 2), m = 2, h = 1, Cauchy: 1 - 1.2^2 / 2
  two <- serial.test(c(0, 2), m = 2, kernel = "cauchy", transform = "none", nh = 1,
                     hmin = 1, hmax = 1)
  expect_equal(unname(two$statistics), 0.28, tolerance = 1e-14)
})

test_that("several dimensions: entries dimension-major, all on the largest M's delay vectors", {
  x <- c(0.83, -0.27, 1.91, -1.44, 0.05, 2.385, -0.66, 1.12, -2.01, 0.48, 0.97, -0.13, 1.58)
  res <- serial.test(x, dims = c(1, 3), kernel = "cauchy", transform = "none", B = 20, nh = 2)
  expect_identical(res$dims, c(1L, 1L, 3L, 3L))
  expect_identical(names(res$pvalues), c("M=1,h=2", "M=1,h=0.5", "M=3,h=2", "M=3,h=0.5"))
  expect_identical(res$parameter, c(m = 3L, lag = 1L, B = 20L))
  expect_equal(unname(res$statistics),
               c(statistic_by_definition(x, 1, 1, "cauchy", res$bandwidths, nvec = 11),
                 statistic_by_definition(x, 3, 1, "cauchy", res$bandwidths)), tolerance = 1e-12)
  expect_match(res$method, "dimensions 1, 3", fixed = TRUE)
  # one dimension is the test at that m
  one <- serial.test(x, dims = 2, B = 20)
  m2 <- serial.test(x, m = 2, B = 20)
  expect_identical(one$p.value, m2$p.value)
  expect_identical(one$pvalues, m2$pvalues)
  expect_identical(one$statistics, m2$statistics)
  expect_error(serial.test(x, dims = integer()), "'dims' must be a non-empty vector of whole numbers")
  expect_error(serial.test(x, dims = c(3, 2)), "'dims' must be in ascending order without repeats")
  expect_error(serial.test(x, dims = c(0, 2)), "^'dims': every embedding dimension must be an integer of at least 1, got 0$")
  expect_error(serial.test(x, dims = c(2, 14)), "^'x': a series of 13 values is too short for M = 14 and L = 1")
})

test_that("kernels and transforms are taken by name or by an unambiguous start of one", {
  x <- c(0.83, -0.27, 1.91, -1.44, 0.05, 2.385, -0.66, 1.12, -2.01, 0.48, 0.97, -0.13, 1.58)
  for (same in list(c("gauss", "g", "gau"), c("cauchy", "c"), c("doubexp", "d"))) {
    got <- lapply(same, function(k) serial.test(x, kernel = k, B = 10)$statistics)
    for (g in got) expect_identical(g, got[[1L]], label = same[[1L]])
    expect_identical(serial.test(x, kernel = same[[2L]], B = 10)$kernel, same[[1L]])
  }
  expect_identical(serial.test(x, transform = "no", B = 10)$statistics,
                   serial.test(x, transform = "none", B = 10)$statistics)
  expect_identical(serial.test(x, B = 10)$transform, "n")
})

test_that("a ts, an integer vector and a plain vector give the same test", {
  x <- c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4)
  plain <- serial.test(as.numeric(x), B = 30)
  for (same in list(serial.test(ts(x, start = 1990, frequency = 4), B = 30),
                    serial.test(as.integer(x), B = 30))) {
    expect_identical(same$p.value, plain$p.value)
    expect_identical(same$pvalues, plain$pvalues)
    expect_identical(same$statistics, plain$statistics)
  }
  expect_identical(serial.test(ts(x), B = 30)$data.name, "ts(x)")
})

test_that("results do not depend on the number of threads", {
  set.seed(3)
  x <- rnorm(400)
  one <- serial.test(x, B = 60, threads = 1)
  all <- serial.test(x, B = 60)
  expect_identical(all$p.value, one$p.value)
  expect_identical(all$pvalues, one$pvalues)
  expect_identical(all$statistics, one$statistics)
})

test_that("B = 1 gives p-values of 1", {
  res <- serial.test(c(1.5, -0.2, 0.7, 2.1, -1.3), m = 2, B = 1)
  expect_identical(res$p.value, 1)
  expect_identical(unname(res$pvalues), rep(1, 5))
})

test_that("dependent series are rejected, independent ones are not", {
  set.seed(11)
  e <- rnorm(300)
  ar <- stats::filter(e, 0.6, method = "recursive")
  expect_lte(serial.test(ar, B = 100)$p.value, 0.01)
  expect_gt(serial.test(e, B = 100)$p.value, 0.05)
})

test_that("bad series and settings stop with a message naming the problem", {
  x <- c(0.3, 1.2, -0.8, 2.4, -1.1, 0.6, 1.9, -0.4)
  refusals <- list(
    list(list(c(x, NA)), "'x' has 1 missing value \\(NA or NaN\\), the first at position 9"),
    list(list(c(NaN, x, NA)), "'x' has 2 missing values"),
    list(list(c(x, Inf)), "'x' has 1 infinite value, the first at position 9"),
    list(list(c(-Inf, x)), "infinite"),
    list(list(as.character(x)), "'x' must be a numeric vector or ts, not character"),
    # a matrix (a ts of several columns too) is tested column by column: a bad column is named
    list(list(matrix(c(x, rep(1, 8)), 8)), "^column 'V2' of 'x': 'x': all 8 values are equal"),
    list(list(ts(matrix(c(x, NA, x[-1]), 8, dimnames = list(NULL, c("a", "b"))))),
         "^column 'b' of 'x': 'x' has 1 missing value"),
    list(list(x[1:2], m = 3), "^'x': a series of 2 values is too short for M = 3 and L = 1"),
    list(list(x[1:4], m = 2, lag = 4), "too short for M = 2 and L = 4: at least 5"),
    list(list(rep(2.5, 8)), "constant"),
    # the library's refusals, with the argument R calls it
    list(list(rep(2.5, 8)), "^'x': all 8 values are equal"),
    list(list(c(2, -2, 2, -2, 2), m = 2, transform = "a"), "^'x': the transform with code 97 makes all 5 values equal"),
    list(list(x, hmin = 1e-320), "^'hmin' must"),
    list(list(x, B = .Machine$integer.max, nh = .Machine$integer.max), "^'B' and 'nh': cannot obtain storage"),
    list(list(x, m = 0), "^'m' \\(M\\) must be an integer of at least 1, got 0$"),
    list(list(x, m = 2.5), "'m' must be a single whole number"),
    list(list(x, m = c(2, 3)), "'m' must be a single whole number"),
    list(list(x, lag = 0), "^'lag' \\(L\\) must be an integer of at least 1, got 0$"),
    list(list(x, B = 0), "^'B' must be an integer of at least 1, got 0$"),
    list(list(x, B = NA), "'B' must be a single whole number"),
    list(list(x, nh = -1), "^'nh' \\(Nh\\) must be an integer of at least 1, got -1$"),
    list(list(x, hmin = 0), "^'hmin' must be a positive finite number$"),
    list(list(x, hmax = Inf), "^'hmax' must be a positive finite number$"),
    list(list(x, hmax = "2"), "'hmax' must be a single number"),
    list(list(x, hmin = 4.9e-324), "'hmin' must lie between 2\\^-512 \\(about 7.46e-155\\) and 2\\^510"),
    list(list(x, seed = 0), "^'seed' needs a whole number from 1 to 2147483646, got 0$"),
    list(list(x, seed = 2^31 - 1), "^'seed' needs a whole number from 1 to 2147483646, got 2147483647$"),
    list(list(x, threads = -1), "^'threads' needs a whole number of at least 0 \\(0: all available\\), got -1$"),
    list(list(x > 0), "'x' must be a numeric vector or ts, not logical \\(as.numeric\\(x\\) if 0 and 1"),
    list(list(x, B = "100"), "'B' must be a single whole number"),
    list(list(x, B = TRUE), "'B' must be a single whole number"),
    list(list(x, hmin = "0.5"), "'hmin' must be a single number"),
    list(list(x, kernel = "x"),
         "^'kernel' must be one of 'gauss', 'cauchy', 'doubexp' \\(or g, c, d\\), not 'x'$"),
    list(list(x, kernel = 1), "'kernel' must be one of .*, not 1$"),
    list(list(x, kernel = c("gauss", "cauchy")), "'kernel' must be one of .*, not c\\(\"gauss\", \"cauchy\"\\)$"),
    list(list(x, transform = "q"), "^'transform' must be one of 'n', 'u', 'c', 'a', 'none', not 'q'$"),
    list(list(x, transform = NA_character_), "'transform' must be one of .*, not 'NA'$"))
  for (r in refusals) {
    expect_error(do.call(serial.test, r[[1L]]), r[[2L]])
  }
})


test_that("forked workers after a threaded test finish with the same result", {
  skip_on_os("windows")  # mclapply forks
  set.seed(11)
  x <- rnorm(300)
  here <- serial.test(x, B = 200, threads = 4)$p.value
  # a team started in the workers would wait for threads fork did not copy
  there <- parallel::mclapply(1:2, function(i) serial.test(x, B = 200, threads = 4)$p.value,
                              mc.cores = 2)
  expect_identical(unlist(there), c(here, here))
})

test_that("the library's refusals and warnings reach R in R's names", {
  x <- c(0.3, 1.2, -0.8, 2.4, -1.1, 0.6, 1.9, -0.4)
  refusals <- list(
    list(quote(serial.test(x, m = 2, dims = 2:3)), "'m' and 'dims': give one of the two: a dimension is a list of one"),
    list(quote(serial.test(x, nh = 0)), "'nh' (Nh) must be an integer of at least 1, got 0"),
    list(quote(serial.test(rep(1, 5))), paste("'x': all 5 values are equal: every permutation of a constant",
                                              "series is the same series, so it cannot be tested")),
    list(quote(power.study(nsim = 1, m = 2, dims = 2)), "'m' and 'dims': give one of the two: a dimension is a list of one"),
    list(quote(power.study(nsim = 1, alpha = 2)), "'alpha': levels must be above 0 and at most 1"))
  for (r in refusals) {
    expect_identical(tryCatch({ eval(r[[1L]]); "no refusal" }, error = conditionMessage), r[[2L]])
  }
  few <- serial.test(x, m = 2, B = 10, threads = 0)
  expect_identical(few$p.value, serial.test(x, m = 2, B = 10)$p.value)
  expect_identical(few$warnings, paste("with 'B' = 10 the smallest p-value is 1/B = 0.1, so the test can never",
                                       "reject at the 5% level; give 'B' of at least 20 (1000 for p-values in",
                                       "steps of 0.001)"))
  expect_match(serial.test(x, m = 2, transform = "u")$warnings, "; hmin = 0.15 hmax = 0.6 match", fixed = TRUE)
  expect_identical(serial.test(x, m = 2)$warnings, character())
})
