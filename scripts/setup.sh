#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the scripts need,
# those that are missing only (as root, or through sudo).
set -euo pipefail
packages=(cmake g++ make libgtest-dev libbenchmark-dev libhwy-dev nlohmann-json3-dev python3
          python3-matplotlib clang libclang-rt-14-dev libomp-14-dev
          python3-dev python3-venv python3-setuptools python3-wheel pybind11-dev python3-pybind11
          python3-numpy python3-pytest python3-pandas python3-statsmodels
          libopenmpi-dev openmpi-bin
          r-base-dev r-cran-rcpp r-cran-testthat r-cran-tseries)
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${need[@]}"
