# serial.test gives the numbers orvith_data gives for the same series,
# settings and seed: fixtures/orvith_data.tsv holds the program's output
# (scripts/r_fixtures.py writes it), and with ORVITH_DATA naming a built
# orvith_data the program is also run here on fresh series.

read_series <- function(name) scan(test_path("fixtures", name), quiet = TRUE)
words <- function(s) strsplit(s, " ", fixed = TRUE)[[1L]]

test_that("p-values and bandwidths equal the program's, for every fixture case", {
  cases <- utils::read.delim(test_path("fixtures", "orvith_data.tsv"),
                             colClasses = "character")
  expect_gt(nrow(cases), 0L)
  for (i in seq_len(nrow(cases))) {
    cs <- cases[i, ]
    B <- as.integer(cs$B)
    res <- serial.test(read_series(cs$series), m = as.integer(cs$m), lag = as.integer(cs$lag),
                       kernel = cs$kernel, transform = cs$transform, B = B,
                       nh = as.integer(cs$nh), hmin = as.numeric(cs$hmin),
                       hmax = as.numeric(cs$hmax), seed = as.integer(cs$seed))
    label <- paste("case", i, cs$series, cs$kernel, cs$transform)
    expect_identical(res$p.value, as.integer(cs$pvalue_k) / B, label = label)
    expect_identical(unname(res$pvalues), as.integer(words(cs$pvalues_k)) / B, label = label)
    expect_identical(res$bandwidths, as.numeric(words(cs$bandwidths)), label = label)
  }
})

test_that("a built orvith_data agrees on fresh series", {
  program <- Sys.getenv("ORVITH_DATA")
  skip_if(program == "", "ORVITH_DATA does not name a built orvith_data")
  codes <- c(n = 110, u = 117, c = 99, a = 97, none = 0)
  letters <- c(gauss = "g", cauchy = "c", doubexp = "d")
  set.seed(20240)
  settings <- list(
    list(n = 150, m = 3, lag = 1, kernel = "gauss", transform = "n", B = 100, seed = 1),
    list(n = 64, m = 2, lag = 3, kernel = "cauchy", transform = "c", B = 37, seed = 99),
    list(n = 300, m = 4, lag = 1, kernel = "doubexp", transform = "u", B = 50, seed = 5))
  for (s in settings) {
    x <- round(cumsum(rnorm(s$n)) * 0.3 + rnorm(s$n), 6)
    file <- tempfile(fileext = ".txt")
    writeLines(format(x, digits = 15), file)
    out <- system2(program, c(file, s$m, s$lag, letters[[s$kernel]], codes[[s$transform]],
                              s$B, 5, 0.5, 2, paste0("--seed=", s$seed), "--format=json"),
                   stdout = TRUE, stderr = FALSE)
    json <- paste(out, collapse = "")
    field <- function(name) {
      # a number, or an array of numbers, up to the next field
      m <- regmatches(json, regexec(sprintf('"%s":(\\[[^]]*\\]|[^,}]*)', name), json))[[1L]][2L]
      as.numeric(strsplit(gsub("[][]", "", m), ",", fixed = TRUE)[[1L]])
    }
    res <- serial.test(scan(file, quiet = TRUE), m = s$m, lag = s$lag, kernel = s$kernel,
                       transform = s$transform, B = s$B, seed = s$seed)
    expect_identical(res$p.value, field("pvalue"))
    expect_identical(unname(res$pvalues), field("pvalues"))
  }
  # several dimensions in one test
  x <- round(rnorm(90), 6)
  file <- tempfile(fileext = ".txt")
  writeLines(format(x, digits = 15), file)
  out <- system2(program, c(file, "--dims=1,3-4", "-B", "40", "--seed=7", "--format=json"),
                 stdout = TRUE, stderr = FALSE)
  json <- paste(out, collapse = "")  # read by field() above
  res <- serial.test(scan(file, quiet = TRUE), dims = c(1, 3, 4), B = 40, seed = 7)
  expect_identical(res$p.value, field("pvalue"))
  expect_identical(unname(res$pvalues), field("pvalues"))
  expect_identical(as.numeric(res$dims), field("dims"))
})
