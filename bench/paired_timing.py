#!/usr/bin/python3
"""Wall time of the Google Benchmark benchmarks of two builds, in paired runs.

On a shared machine one timing moves by more than the 2% a regression
check looks for, and the load drifts over minutes.  This runs each
selected benchmark of the old and the new build's binaries alternately
(old, new, new, old, old, new, ...: each round flips the order, so a
drift in load falls on both sides alike), each run a fresh process
pinned with `taskset -c CPUS`, and prints per benchmark the median real
time of each side, their ratio new/old and the spread: the relative
range (max - min) / median of each side's runs, and the range of the
per-round ratios.  A ratio is only worth reading when it is well outside
the spread; repeat a flagged one with more --rounds.

Usage:
  /usr/bin/python3 bench/paired_timing.py OLD_BUILD NEW_BUILD
      [--filter REGEX] [--rounds 5] [--cpus 5] [--min-time 0.2]
      [--threshold 1.02] [--binary NAME ...]
OLD_BUILD and NEW_BUILD are build trees configured with
-DLACUNA_BUILD_BENCH=ON.  The default filter is bench/instruction_counts.py's
representative set.  The exit status is 1 when a median ratio is above
--threshold and the lowest per-round ratio is too (a reproducible
slowdown), else 0.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from instruction_counts import BINARIES, DEFAULT_FILTER, benchmarks_of_both  # noqa: E402


def timed(binary, name, cpus, min_time):
    """Real time per iteration (ns) of one run of one benchmark."""
    with tempfile.TemporaryDirectory(prefix="lacuna-timing-") as folder:
        out = os.path.join(folder, "result.json")
        command = ["taskset", "-c", cpus, binary, f"--benchmark_filter=^{re.escape(name)}$",
                   f"--benchmark_min_time={min_time}", f"--benchmark_out={out}",
                   "--benchmark_out_format=json"]
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip().splitlines()[-1] if done.stderr
                               else f"exit status {done.returncode}")
        with open(out) as result:
            runs = [b for b in json.load(result)["benchmarks"]
                    if b.get("run_type", "iteration") == "iteration"]
        if len(runs) != 1:
            raise RuntimeError(f"{len(runs)} runs reported (expected one)")
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[runs[0].get("time_unit", "ns")]
        return runs[0]["real_time"] * scale


def spread(values):
    middle = statistics.median(values)
    return (max(values) - min(values)) / middle if middle > 0 else float("inf")


def shown(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return f"{ns / size:.3f} {unit}"
    return f"{ns:.1f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default=DEFAULT_FILTER,
                        help="Google Benchmark filter (default: instruction_counts.py's set)")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each build per benchmark")
    parser.add_argument("--cpus", default="5", help="taskset CPU list for every run (default 5)")
    parser.add_argument("--min-time", default="0.2",
                        help="--benchmark_min_time of each run, seconds (default 0.2); a "
                             "benchmark that fixes its iterations ignores it")
    parser.add_argument("--threshold", type=float, default=1.02,
                        help="flag a median new/old ratio above this (default 1.02)")
    parser.add_argument("--binary", nargs="*", default=list(BINARIES))
    options = parser.parse_args()
    if shutil.which("taskset") is None:
        sys.exit("needs taskset (util-linux)")
    old, new, work, _ = benchmarks_of_both(options.old, options.new, options.binary,
                                           options.filter)

    print(f"# Real time per iteration, median of {options.rounds} paired runs on cpus "
          f"{options.cpus}, {options.old} -> {options.new}")
    print("| benchmark | old | new | new/old | old spread | new spread "
          "| per-round ratios | |")
    print("|---|---|---|---|---|---|---|---|")
    flagged = 0
    for binary, name in work:
        times = {"old": [], "new": []}
        try:
            for round_number in range(options.rounds):
                order = ("old", "new") if round_number % 2 == 0 else ("new", "old")
                for side in order:
                    paths = old if side == "old" else new
                    times[side].append(timed(paths[binary], name, options.cpus,
                                             options.min_time))
        except (RuntimeError, OSError, ValueError, KeyError) as failure:
            print(f"| {name} | failed: {failure} | | | | | | |")
            continue
        before, after = statistics.median(times["old"]), statistics.median(times["new"])
        ratio = after / before if before > 0 else float("inf")
        rounds = [n / o for o, n in zip(times["old"], times["new"]) if o > 0]
        mark = ""
        if ratio > options.threshold and min(rounds) > options.threshold:
            mark = f"**> {options.threshold:g}**"
            flagged += 1
        print(f"| {name} | {shown(before)} | {shown(after)} | {ratio:.3f} "
              f"| {spread(times['old']):.1%} | {spread(times['new']):.1%} "
              f"| {min(rounds):.3f}..{max(rounds):.3f} | {mark} |")
        sys.stdout.flush()
    print(f"\n{flagged} of {len(work)} benchmarks slower by more than "
          f"{options.threshold - 1:.0%} in every round")
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
