#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a
# bounded time; fails on any crash, sanitizer report, broken invariant or
# input that runs longer than 10 s.
#
#   bash scripts/fuzz.sh [seconds per target]      (default 25, or LACUNA_FUZZ_SECONDS)
#
# The corpus of each target grows in build-fuzz/corpus/<target> from run to
# run; a failing input is saved in build-fuzz/artifacts/ and replays with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/artifacts/<file>
# Long runs, e.g. eight hours of one target on four cores:
#   build-fuzz/fuzz/fuzz_kcluster -max_total_time=28800 -timeout=10 -jobs=4 \
#       -workers=4 -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus/fuzz_kcluster
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${LACUNA_FUZZ_SECONDS:-25}}
build=${LACUNA_FUZZ_BUILD:-build-fuzz}
targets=(fuzz_hierarchical fuzz_kcluster fuzz_clusterdistance fuzz_pca fuzz_iterative_pca
         fuzz_tree_from_distances fuzz_linkage_tree)

log=$(mktemp)
if ! { CC=clang CXX=clang++ cmake -S . -B "$build" -DLACUNA_FUZZ=ON -DLACUNA_BUILD_TESTS=OFF \
         -DLACUNA_BUILD_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; } >"$log" 2>&1; then
  tail -60 "$log"
  rm -f "$log"
  echo "fuzzing: the targets did not build"
  exit 1
fi
rm -f "$log"

mkdir -p "$build/artifacts"
status=0
total=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$corpus"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
       "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    total=$((total + ${runs:-0}))
    echo "$target: ${runs:-?} executions in ${seconds} s, no failure"
  else
    status=1
    echo "$target: FAILED (log: $log)"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|CLib[A-Za-z_]+: )|runtime error|Test unit written" "$log" | head -20 || true
  fi
done
echo "fuzzing: $total executions over ${#targets[@]} targets"
exit $status
