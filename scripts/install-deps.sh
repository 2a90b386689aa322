#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks, the
# sanitizer/fuzz/memcheck stages and the R package check need.  Does nothing
# when all are present.
# The Python package runs on Debian's /usr/bin/python3 with numpy; pytest,
# scipy (the reference in its tests), matplotlib (pictures) and pandas
# (DataFrame input) serve its tests, setuptools and venv its installation.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind pkg-config
          r-base-core r-cran-testthat r-cran-cluster
          python3 python3-numpy python3-pytest python3-scipy python3-matplotlib python3-pandas
          python3-setuptools python3-venv)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
