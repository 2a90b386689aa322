#!/usr/bin/env bash
# Sanitizer stage of CI: the unit suite under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j2
ctest --preset sanitize -j2
