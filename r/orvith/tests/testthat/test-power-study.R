# power.study: the table orvith_power --format=tsv writes, as a data frame.

read_study <- function(name) {
  utils::read.delim(test_path("fixtures", name), stringsAsFactors = FALSE, quote = "")
}

# Compares a data frame with a fixture: counts and settings exactly, the
# powers and intervals to the last bits the decimal text leaves.
expect_same_study <- function(got, file, kernel, transform) {
  want <- read_study(file)
  expect_identical(names(got), names(want))
  expect_identical(nrow(got), nrow(want))
  want$kernel <- kernel
  want$transform <- transform
  for (col in names(want)) {
    if (is.double(want[[col]]) && !col %in% c("hmin", "hmax", "alpha", "bandwidth")) {
      expect_equal(got[[col]], want[[col]], tolerance = 1e-15, label = col)
    } else {
      expect_equal(got[[col]], want[[col]], tolerance = 0, label = col)
    }
  }
}

test_that("a study gives the program's table, column for column", {
  # fixtures written by scripts/r_fixtures.py from orvith_power --format=tsv
  small <- power.study(m = 2, B = 20, nsim = 10, nh = 3, models = c(0, 4))
  expect_same_study(small, "power_small.tsv", "gauss", "n")
  lengths <- power.study(m = 3, lag = 2, kernel = "cauchy", transform = "u", B = 25, nsim = 8,
                         nh = 2, hmin = 0.4, hmax = 1.6, models = c(10, 5),
                         lengths = c(30, 60), alpha = c(0.05, 0.1), seed = 42)
  expect_same_study(lengths, "power_lengths.tsv", "cauchy", "u")
  # the combined test over two dimensions: a row per (M, bandwidth)
  dims <- power.study(B = 20, nsim = 10, nh = 2, models = c(0, 4), dims = 2:3)
  expect_same_study(dims, "power_dims.tsv", "gauss", "n")
  expect_identical(dims$M, rep(c(2L, 2L, 3L, 3L), 2L))
  expect_error(power.study(dims = c(2, 2)), "'dims' must be in ascending order without repeats")
})

test_that("the rows are consistent: powers are counts over nsim within their intervals", {
  p <- power.study(m = 2, B = 20, nsim = 12, nh = 2, models = c(4, 8), alpha = c(0.05, 0.5),
                   threads = 2)
  expect_identical(nrow(p), 2L * 2L * 2L)
  expect_identical(p$power, p$rejections / p$Nsim)
  expect_identical(p$power_h, p$rejections_h / p$Nsim)
  expect_true(all(p$power_lo <= p$power & p$power <= p$power_hi))
  expect_true(all(p$power_h_lo <= p$power_h & p$power_h <= p$power_h_hi))
  # one combined power per process and level; a higher level rejects no less
  block <- split(p$power, list(p$model, p$alpha))
  expect_true(all(vapply(block, function(v) length(unique(v)) == 1L, logical(1))))
  expect_true(all(p$rejections[p$alpha == 0.5] >= p$rejections[p$alpha == 0.05]))
  # the same study on all cores
  expect_identical(power.study(m = 2, B = 20, nsim = 12, nh = 2, models = c(4, 8),
                               alpha = c(0.05, 0.5)), p)
})

test_that("bad study settings stop with a message naming the problem", {
  refusals <- list(
    list(list(nsim = 0), "^'nsim' \\(Nsim\\) must be an integer of at least 1, got 0$"),
    list(list(models = 14), "^'models': the processes are 0 to 13, got 14$"),
    list(list(models = c(1, -1)), "^'models': the processes are 0 to 13, got -1$"),
    list(list(models = integer()), "'models' must be a non-empty vector of whole numbers"),
    list(list(lengths = c(50, 2.5)), "'lengths' must be a non-empty vector of whole numbers"),
    list(list(lengths = 0), "^'lengths' must be from 2 to 100000000, got 0$"),
    list(list(alpha = 0), "^'alpha': levels must be above 0 and at most 1$"),
    list(list(alpha = c(0.05, 1.5)), "^'alpha': levels must be above 0 and at most 1$"),
    list(list(alpha = c(0.05, NA)), "'alpha' must be a non-empty vector of numbers"),
    list(list(alpha = "0.05"), "'alpha' must be a non-empty vector of numbers"),
    list(list(B = 0), "^'B' must be an integer of at least 1, got 0$"),
    list(list(kernel = "x"), "^'kernel' must be one of 'gauss', 'cauchy', 'doubexp' \\(or g, c, d\\), not 'x'$"),
    list(list(transform = "q"), "^'transform' must be one of 'n', 'u', 'c', 'a', 'none', not 'q'$"),
    list(list(lengths = 1e9, models = 0), "^'lengths' must be from 2 to 100000000, got 1000000000$"),
    list(list(m = 30, models = 12), "^'m' and 'lag': M = 30 and L = 1 give \\(M - 1\\) L = 29"))
  for (r in refusals) {
    expect_error(do.call(power.study, r[[1L]]), r[[2L]])
  }
  # level 1 rejects every series that has a statistic, as in the programs
  all <- power.study(B = 5, nsim = 6, nh = 2, models = c(0, 4), alpha = c(1, 0.05))
  at1 <- all[all$alpha == 1, ]
  expect_identical(nrow(at1), 4L)
  expect_identical(at1$rejections, at1$Nsim - at1$not_a_number)
  expect_identical(at1$rejections_h, at1$Nsim - at1$not_a_number)
  # the library's own checks reach R with its message
  expect_error(power.study(m = 3, lengths = 2, models = 0, nsim = 1, B = 1),
               "M = 3 and L = 1 give \\(M - 1\\) L = 2, which must be below the shortest tested length, 2")
})

test_that("a level no p-value can reach is warned of, in R's names", {
  p <- power.study(B = 10, nsim = 2, nh = 1, models = 0, alpha = c(0.05, 0.5))
  expect_identical(attr(p, "warnings"), paste("with 'B' = 10 the smallest p-value is 1/B = 0.1, so no series",
                                              "can be rejected at the level 0.05: its powers are 0"))
  expect_identical(attr(power.study(B = 20, nsim = 2, nh = 1, models = 0), "warnings"), character())
})

test_that("the functions' formals spell the library's defaults", {
  defaults <- orvith:::.defaults()
  for (f in list(serial.test, power.study)) {
    given <- formals(f)
    for (name in intersect(names(given), setdiff(names(defaults), "dims"))) {
      expect_equal(eval(given[[name]]), defaults[[name]], label = name)
    }
  }
  expect_identical(defaults$dims, 3L)  # what m = NULL with dims = NULL gives
})
