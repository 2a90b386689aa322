#!/usr/bin/env bash
# Installs the Debian packages of the peers bench/compare_peers.py times
# lacuna against (the tests do not need them).  Does nothing when all are
# present.
set -euo pipefail
source "$(dirname "$0")/apt_missing.sh"
packages=(python3-scipy python3-sklearn python3-fastcluster python3-threadpoolctl
          r-base-core r-cran-cluster r-cran-kohonen)
apt_install_missing "${packages[@]}"
