#!/usr/bin/python3
"""Instructions per iteration of the Google Benchmark benchmarks of two builds.

A wall-clock comparison on a shared machine moves by more than the 2% a
regression check looks for; the instructions a benchmark executes do not.
Each selected benchmark runs once per build under valgrind's callgrind
(one process per benchmark, --jobs at a time) with a minimum time so small
that Google Benchmark stops after its first batch (one iteration, or the
count a benchmark fixes itself).  Only the timed part is counted: callgrind
dumps its counters where the timing starts and stops (State's
StartKeepRunning / ResumeTiming and PauseTiming / FinishKeepRunning), so
the set-up before the loop and anything between PauseTiming and
ResumeTiming is left out, and the count is divided by the iterations
Google Benchmark reports.  When a benchmark runs more than one batch (one
that sets its own minimum time), the last batch, the one reported, is
counted.

Usage:
  /usr/bin/python3 bench/instruction_counts.py OLD_BUILD NEW_BUILD
      [--filter REGEX] [--jobs 3] [--threshold 1.02] [--binary NAME ...]
OLD_BUILD and NEW_BUILD are build trees configured with
-DLACUNA_BUILD_BENCH=ON (their bench/ folder holds the binaries); a
benchmark is compared when both builds have it (the others are listed).
The default filter is a representative set, a few benchmarks per
analysis on one thread, that runs in a few minutes (about one at -j3 on
15 cores).  The exit status is 1 when a
benchmark executes more than --threshold times the old build's
instructions.

Instruction counts are not times: they miss cache misses, branch
mispredictions and the cost of wider instructions, so a change of
instruction set (the benchmarks' lanes:N variants) or of memory traffic
still needs a timing.  Benchmarks on several threads count the
instructions of every thread, so spin-waits make their counts vary:
the default set runs on one thread.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

BINARIES = ("lacuna_bench", "lacuna_linkage_bench", "lacuna_holes_bench")

# A few per analysis, each under a second natively (callgrind runs them
# 50 to 100 times slower), on one thread.
DEFAULT_FILTER = "^(" + "|".join([
    r"BM_Euclidean/1000", r"BM_Pearson/1000", r"BM_Spearman/1000", r"BM_Kendall/1000",
    r"BM_DistanceMatrix/(101|99|115)",
    r"BM_HeadlineDistanceMatrix/4000/200/101",
    r"BM_MatrixLinkage/1000/97", r"BM_AverageLinkagePairSearch/2000/1",
    r"BM_HeadlineTree/10000/115",
    r"BM_KernelKmeansStep/lanes:(0|2)/K:8", r"BM_KernelKmeans/lanes:2/K:8/iterations:1",
    r"BM_HeadlineKmeans/10000/32",
    r"BM_KernelDistanceMatrix/lanes:2/metric:(101|99)/missing%:(0|10)/N:4000/F:200/iterations:1",
    r"BM_HeadlineTree/10000/97", r"BM_Kcluster/97/101", r"BM_HeadlineKmeans/100000/8",
    r"BM_Kmedoids", r"BM_KernelKmedoids/lanes:2/iterations:1", r"BM_HeadlineKmedoids",
    r"BM_Somcluster", r"BM_KernelSom/lanes:2/iterations:1", r"BM_HeadlineSom",
    r"BM_ComputeWeights/2000", r"BM_HeadlineWeights",
    r"BM_Pca", r"BM_HeadlinePca/5000/200",
]) + ")$"

# Where callgrind zeroes its counters (timing starts) and dumps them
# (timing stops).
STARTS = ("StartKeepRunning", "ResumeTiming")
STOPS = ("PauseTiming", "FinishKeepRunning")


def binaries_of(build, names):
    """{name: path} of the benchmark binaries a build tree has."""
    found = {}
    for name in names:
        for path in (os.path.join(build, "bench", name), os.path.join(build, name)):
            if os.path.isfile(path) and os.access(path, os.X_OK):
                found[name] = path
                break
    return found


def listed(binary, pattern):
    done = subprocess.run([binary, "--benchmark_list_tests", f"--benchmark_filter={pattern}"],
                          capture_output=True, text=True, check=True)
    return [line.strip() for line in done.stdout.splitlines() if line.strip()]


def parts_of(folder):
    """[(trigger, instructions)] of callgrind's dumps, in order."""
    parts = []
    for path in glob.glob(os.path.join(folder, "callgrind.out*")):
        number, trigger, total = None, "", 0
        with open(path) as dump:
            for line in dump:
                if line.startswith("part:"):
                    number = int(line.split()[1])
                elif line.startswith("desc: Trigger:"):
                    trigger = line.split(":", 2)[2].strip()
                elif line.startswith("totals:") or line.startswith("summary:"):
                    total = int(line.split()[1])
                elif line.startswith("fl=") or line.startswith("fn="):
                    break  # the header is over
        parts.append((number if number is not None else 0, trigger, total))
    return [(trigger, total) for _, trigger, total in sorted(parts)]


def timed_instructions(parts):
    """Instructions executed while timing ran, in the last batch."""
    batches, current, timing = [], 0, False
    for trigger, total in parts:
        if timing:
            current += total
        if trigger.startswith("--dump-after=") and any(s in trigger for s in STARTS):
            timing = True
        elif trigger.startswith("--dump-before=") and any(s in trigger for s in STOPS):
            timing = False
            if "FinishKeepRunning" in trigger:
                batches.append(current)
                current = 0
    if not batches:
        raise RuntimeError("no timed loop was seen")
    return batches[-1]


def count(binary, name):
    """Instructions per iteration of one benchmark of one binary."""
    with tempfile.TemporaryDirectory(prefix="lacuna-callgrind-") as folder:
        out = os.path.join(folder, "result.json")
        command = ["valgrind", "--tool=callgrind",
                   f"--callgrind-out-file={os.path.join(folder, 'callgrind.out')}"]
        command += [f"--dump-after=*benchmark::State::{s}*" for s in STARTS]
        command += [f"--dump-before=*benchmark::State::{s}*" for s in STOPS]
        command += [binary, f"--benchmark_filter=^{re.escape(name)}$",
                    "--benchmark_min_time=0.000000001", f"--benchmark_out={out}",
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
        return timed_instructions(parts_of(folder)) / runs[0]["iterations"]


def benchmarks_of_both(old_build, new_build, names, pattern):
    """The two builds' binaries (name -> path), the (binary, benchmark)
    pairs both builds have that match `pattern`, and a line for each
    benchmark only one of them has; exits with a message where a build has
    no benchmarks or nothing matches."""
    old, new = binaries_of(old_build, names), binaries_of(new_build, names)
    if not old or not new:
        sys.exit("no benchmark binaries in " + (old_build if not old else new_build)
                 + "/bench: configure it with -DLACUNA_BUILD_BENCH=ON and build")
    work, only = [], []
    for binary in names:
        if binary not in old or binary not in new:
            continue
        before = listed(old[binary], pattern)
        after = listed(new[binary], pattern)
        work += [(binary, name) for name in after if name in before]
        only += [f"{name} (old only)" for name in before if name not in after]
        only += [f"{name} (new only)" for name in after if name not in before]
    if not work:
        sys.exit("no benchmark of both builds matches the filter")
    return old, new, work, only


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default=DEFAULT_FILTER,
                        help="Google Benchmark filter (default: a representative set)")
    parser.add_argument("--jobs", type=int, default=3, help="valgrind processes at a time")
    parser.add_argument("--threshold", type=float, default=1.02,
                        help="flag a new/old ratio above this (default 1.02)")
    parser.add_argument("--binary", nargs="*", default=list(BINARIES))
    options = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("needs valgrind (apt-get install valgrind)")
    old, new, work, only = benchmarks_of_both(options.old, options.new, options.binary,
                                              options.filter)

    with concurrent.futures.ThreadPoolExecutor(max(1, options.jobs)) as pool:
        jobs = {(binary, name, side): pool.submit(count, paths[binary], name)
                for binary, name in work
                for side, paths in (("old", old), ("new", new))}
        print(f"# Instructions per iteration (callgrind), {options.old} -> {options.new}")
        print("| benchmark | old | new | new/old | |")
        print("|---|---|---|---|---|")
        flagged = 0
        for binary, name in work:
            try:
                before = jobs[(binary, name, "old")].result()
                after = jobs[(binary, name, "new")].result()
            except (RuntimeError, OSError, ValueError, KeyError) as failure:
                print(f"| {name} | failed: {failure} | | | |")
                continue
            ratio = after / before if before > 0 else float("inf")
            mark = f"**> {options.threshold:g}**" if ratio > options.threshold else ""
            flagged += mark != ""
            print(f"| {name} | {before:,.0f} | {after:,.0f} | {ratio:.4f} | {mark} |")
            sys.stdout.flush()
    if only:
        print("\nIn one build only (not compared): " + ", ".join(only))
    print(f"\n{flagged} of {len(work)} benchmark(s) above {options.threshold:g}x the old count.")
    sys.exit(1 if flagged else 0)


if __name__ == "__main__":
    main()
