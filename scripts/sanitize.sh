#!/usr/bin/env bash
# CI sanitizer stage, after the unit tests of the normal build:
#   1. the whole suite built and run with ASan+UBSan (cmake --preset
#      sanitize, build-sanitize/), including the allocation regressions and
#      the hostile-input stress driver at its CTest bound;
#   2. the stress driver once more under the sanitizers with a second
#      fixed seed;
#   3. the libFuzzer targets, each for a bounded time (scripts/fuzz.sh);
#   4. valgrind memcheck of the unit programs of the normal build
#      (scripts/memcheck.sh), including the allocation-failure injection,
#      which cannot run under ASan since both replace malloc.
# Every stage runs; the script fails when any of them failed.  Knobs: LACUNA_FUZZ_SECONDS (per
# fuzz target, default 25), LACUNA_STRESS_CASES (stage 2, default 200000),
# LACUNA_MEMCHECK_BUILD (normal build to check, default build; configured
# and built when it holds no test programs).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
failed=()
current=""
stage_start=$SECONDS
stage() {
  current=$*
  echo "== $current ($(date -u +%H:%M:%S))"
  stage_start=$SECONDS
}
# Runs the rest of the arguments as the stage's work and records a failure.
run() {
  if "$@"; then
    echo "== $current: passed in $((SECONDS - stage_start)) s"
  else
    echo "== $current: FAILED after $((SECONDS - stage_start)) s"
    failed+=("$current")
  fi
}
# Build steps print only when they fail.
quiet() {
  local log
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    rm -f "$log"
  else
    tail -60 "$log"
    rm -f "$log"
    return 1
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

sanitized_suite() {
  quiet cmake --preset sanitize &&
    quiet cmake --build --preset sanitize -j"$jobs" &&
    ctest --preset sanitize -j"$jobs"
}
stage "unit suite under ASan+UBSan"
run sanitized_suite

stage "hostile-input stress under ASan+UBSan, second seed"
if [ -x build-sanitize/tests/reliability/test_hostile_stress ]; then
  run build-sanitize/tests/reliability/test_hostile_stress --seed 2 \
    --cases "${LACUNA_STRESS_CASES:-200000}"
else
  run false
fi

stage "fuzz targets"
run bash scripts/fuzz.sh "${LACUNA_FUZZ_SECONDS:-25}"

memcheck_suite() {
  local build=${LACUNA_MEMCHECK_BUILD:-build}
  if ! find "$build/tests" -maxdepth 1 -type f -name 'test_*' 2>/dev/null | grep -q .; then
    quiet cmake -S . -B "$build" && quiet cmake --build "$build" -j"$jobs" || return 1
  fi
  bash scripts/memcheck.sh "$build"
}
stage "valgrind memcheck of the unit suite"
run memcheck_suite

if [ ${#failed[@]} -ne 0 ]; then
  echo "sanitizer stage FAILED after $SECONDS s: ${failed[*]}"
  exit 1
fi
echo "sanitizer stage passed in $SECONDS s"
