#!/usr/bin/env bash
# The R package's testthat tests: the package installed from the checkout
# into a library of its own, then its tests run against it.
#   r_tests.sh SOURCE_DIR WORK_DIR ORVITH_DATA
# Exit 77 (skipped), outside CI, where R or testthat is not installed.
set -euo pipefail
src=$1 work=$2 data=$3
if ! command -v Rscript > /dev/null || ! Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))' 2>/dev/null; then
  # CI installs them (scripts/setup.sh): there a skip would hide a fault.
  if [ -n "${CI:-}" ]; then echo "r_tests: no R with testthat in CI" >&2; exit 1; fi
  echo "r_tests: no R with testthat; skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work/lib"
export MAKEFLAGS=${MAKEFLAGS:--j4}
R CMD INSTALL --no-test-load --library="$work/lib" "$src/r/orvith"
cd "$src/r/orvith/tests"
ORVITH_DATA=$data R_LIBS="$work/lib" Rscript -e '
  library(testthat)
  library(orvith, lib.loc = Sys.getenv("R_LIBS"))
  test_dir("testthat", package = "orvith", load_package = "installed", stop_on_failure = TRUE)'
