#!/usr/bin/env bash
# Runs the unit test programs of a normal (not sanitized) build under
# valgrind memcheck; fails on any invalid access, use of uninitialised
# memory or leak.
#
#   bash scripts/memcheck.sh [build directory]      (default build)
#
# The build directory must hold the test programs (cmake --build <dir>).
# The allocation-failure program brings its own malloc, which forwards to
# glibc's: valgrind is told to replace only glibc's (nouserintercepts), so
# the injection keeps working and every failure path is checked as well.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
mapfile -t programs < <(find "$build/tests" -maxdepth 2 -type f -executable -name 'test_*' \
  ! -name test_hostile_stress | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "memcheck: no test programs under $build/tests" >&2
  exit 1
fi

memcheck=(--tool=memcheck --error-exitcode=1 --leak-check=full
          --errors-for-leak-kinds=definite,indirect --track-origins=yes --quiet
          --soname-synonyms=somalloc=nouserintercepts)
status=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  log="$build/memcheck-$name.log"
  if valgrind "${memcheck[@]}" "$program" --gtest_brief=1 >"$log" 2>&1; then
    echo "memcheck $name: clean"
  else
    status=1
    echo "memcheck $name: FAILED (log: $log)"
    grep -E "^==[0-9]+== (Invalid|Conditional|Use of|[0-9,]+ bytes in)|FAILED" "$log" | head -20 || true
  fi
done
# The stress driver once more, bounded, for uninitialised reads that the
# sanitizers do not see.
if [ -x "$build/tests/reliability/test_hostile_stress" ]; then
  if valgrind "${memcheck[@]}" "$build/tests/reliability/test_hostile_stress" --cases 3000 >"$build/memcheck-stress.log" 2>&1; then
    echo "memcheck test_hostile_stress (3000 cases): clean"
  else
    status=1
    echo "memcheck test_hostile_stress: FAILED (log: $build/memcheck-stress.log)"
    grep -E "^==[0-9]+== (Invalid|Conditional|Use of)|FAIL" "$build/memcheck-stress.log" | head -20 || true
  fi
fi
exit $status
