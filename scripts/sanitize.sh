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
# Fails on the first stage that fails.  Knobs: LACUNA_FUZZ_SECONDS (per
# fuzz target, default 25), LACUNA_STRESS_CASES (stage 2, default 100000),
# LACUNA_MEMCHECK_BUILD (normal build to check, default build; configured
# and built when it holds no test programs).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
stage_start=$SECONDS
stage() {
  echo "== $* ($(date -u +%H:%M:%S))"
  stage_start=$SECONDS
}
stage_done() {
  echo "== done in $((SECONDS - stage_start)) s"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

stage "unit suite under ASan+UBSan"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs" >/dev/null
ctest --preset sanitize -j"$jobs"
stage_done

stage "hostile-input stress under ASan+UBSan, second seed"
build-sanitize/tests/reliability/test_hostile_stress --seed 2 \
  --cases "${LACUNA_STRESS_CASES:-100000}"
stage_done

stage "fuzz targets"
bash scripts/fuzz.sh "${LACUNA_FUZZ_SECONDS:-25}"
stage_done

stage "valgrind memcheck of the unit suite"
memcheck_build=${LACUNA_MEMCHECK_BUILD:-build}
if ! find "$memcheck_build/tests" -maxdepth 1 -type f -name 'test_*' 2>/dev/null | grep -q .; then
  cmake -S . -B "$memcheck_build" >/dev/null
  cmake --build "$memcheck_build" -j"$jobs" >/dev/null
fi
bash scripts/memcheck.sh "$memcheck_build"
stage_done
echo "sanitizer stage passed in $SECONDS s"
