#!/usr/bin/env bash
# The shared object holds no fused multiply-add instruction: every product
# is rounded before it is added, on every instruction set the library picks
# at run time, so that each gives the bits of the plain code.
set -euo pipefail
lib="$1"
fused=$(objdump -d --no-show-raw-insn "$lib" | grep -E -c '\bv?f(n)?m(add|sub)(sub|add)?[0-9]{3}' || true)
if [ "$fused" != "0" ]; then
  echo "$lib holds $fused fused multiply-add instructions:" >&2
  objdump -d --no-show-raw-insn "$lib" | grep -E '\bv?f(n)?m(add|sub)(sub|add)?[0-9]{3}' | head -5 >&2
  exit 1
fi
