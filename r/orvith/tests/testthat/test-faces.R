# The result's names as the library's table gives them, its warnings as R
# warnings, and the columns of a matrix or data frame in one call.

x <- c(0.3, 1.2, -0.8, 2.4, -1.1, 0.6, 1.9, -0.4, 0.7, -1.5, 0.2, 1.1)

test_that("every result field of the library's table is in the htest, with its meaning", {
  res <- serial.test(x, dims = 1:2, nh = 3, B = 40, seed = 9, kernel = "c", transform = "u")
  fields <- orvith:::.result_table()
  expect_gt(nrow(fields), 0L)
  for (name in fields$r) expect_true(name %in% names(res), label = name)
  expect_identical(unname(res$statistic), min(res$pvalues))
  expect_length(res$statistics, 6L)
  expect_identical(res$dims, rep(1:2, each = 3L))
  expect_identical(res$seed, 9L)
  expect_identical(res$settings, list(dims = 1:2, lag = 1L, kernel = "cauchy", transform = "u", B = 40L,
                                      nh = 3L, hmin = 0.5, hmax = 2, seed = 9L))
  # the settings' names are R's arguments
  expect_true(all(names(res$settings) %in% names(formals(serial.test))))
})

test_that("warnings are issued as R warnings, once each", {
  cases <- list(
    list(quote(serial.test(x, m = 2, B = 10)), "^with 'B' = 10 the smallest p-value is 1/B = 0.1"),
    list(quote(serial.test(x, m = 2, transform = "u")), "hmin = 0.15 hmax = 0.6 match"),
    list(quote(serial.test(cbind(a = x, b = -x), m = 2, B = 10)), "^with 'B' = 10 the smallest"),
    list(quote(power.study(B = 10, nsim = 2, nh = 1, models = 0)), "^with 'B' = 10 .* no series"))
  for (cs in cases) {
    caught <- character()
    result <- withCallingHandlers(eval(cs[[1L]]), warning = function(w) {
      caught <<- c(caught, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    expect_length(caught, 1L)
    expect_match(caught, cs[[2L]])
    carried <- if (is.data.frame(result) && !is.null(attr(result, "results"))) result$warnings[[1L]]
               else if (is.data.frame(result)) attr(result, "warnings") else result$warnings
    expect_identical(caught, carried)
  }
  expect_silent(serial.test(x, m = 2, B = 20))
  expect_silent(power.study(B = 20, nsim = 2, nh = 1, models = 0))
})

test_that("each column of a matrix or data frame gives what a call on it alone gives", {
  set.seed(4)
  m <- cbind(a = rnorm(40), b = round(rnorm(40), 1), c = (0:39) %% 7)
  alone <- lapply(colnames(m), function(j) serial.test(m[, j], dims = c(1, 3), B = 30))
  for (many in list(serial.test(m, dims = c(1, 3), B = 30),
                    serial.test(as.data.frame(m), dims = c(1, 3), B = 30),
                    serial.test(ts(m), dims = c(1, 3), B = 30))) {
    expect_s3_class(many, "data.frame")
    expect_identical(rownames(many), colnames(m))
    expect_identical(many$p.value, vapply(alone, `[[`, 0, "p.value"))
    expect_identical(many$statistic, vapply(alone, function(r) unname(r$statistic), 0))
    expect_identical(unclass(unname(many$pvalues)), lapply(alone, `[[`, "pvalues"))
    expect_identical(unclass(unname(many$statistics)), lapply(alone, `[[`, "statistics"))
    for (j in 1:3) {
      one <- attr(many, "results")[[j]]
      expect_identical(one[names(one) != "data.name"], alone[[j]][names(alone[[j]]) != "data.name"])
    }
  }
  expect_identical(serial.test(matrix(x, ncol = 2), m = 2)$series, c("V1", "V2"))
})
