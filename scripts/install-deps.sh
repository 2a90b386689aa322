#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks, the
# sanitizer/fuzz/memcheck stages and the R package check need.  Does nothing
# when all are present.
# The Python package runs on Debian's /usr/bin/python3 with numpy; pytest,
# scipy (the reference in its tests), matplotlib (pictures) and pandas
# (DataFrame input) serve its tests, setuptools and venv its installation;
# dask and distributed run lacuna.dask (scikit-learn: its tests' reference).
set -euo pipefail
source "$(dirname "$0")/apt_missing.sh"
packages=(cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind pkg-config
          r-base-core r-cran-testthat r-cran-cluster
          python3 python3-numpy python3-pytest python3-scipy python3-matplotlib python3-pandas
          python3-setuptools python3-venv python3-dask python3-distributed python3-sklearn)
apt_install_missing "${packages[@]}"
