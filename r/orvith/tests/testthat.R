library(testthat)
library(orvith)

test_check("orvith")
