#!/usr/bin/env bash
# Installs the Debian packages of the peers bench/compare_peers.py times
# lacuna against (the tests do not need them).  Does nothing when all are
# present.
set -euo pipefail
source "$(dirname "$0")/apt_missing.sh"
# OpenBLAS is the fastest BLAS and LAPACK Debian has: numpy, scipy,
# scikit-learn and R take it through the alternatives once it is installed
# (the reference BLAS otherwise), so the peers run as fast as they can.
packages=(python3-scipy python3-sklearn python3-fastcluster python3-threadpoolctl
          libopenblas0-pthread r-base-core r-cran-cluster r-cran-kohonen)
apt_install_missing "${packages[@]}"
