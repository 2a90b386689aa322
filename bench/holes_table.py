#!/usr/bin/env python3
"""What missing values cost: runs lacuna_holes_bench and prints

    workload | complete | 5% | 20% | worst ratio

each time the best of the repetitions (CPU time of one thread, ms), the
ratio the worse of 5% and 20% against complete data.

    bench/holes_table.py [--bench build/bench/lacuna_holes_bench]
                         [--repetitions 3] [--filter REGEX]
"""
import argparse
import json
import re
import subprocess
import sys


def workload_name(run_name):
    """The row label and the missing share of a benchmark run's name."""
    parts = run_name.split("/")
    fields = dict(p.split(":", 1) for p in parts[1:] if ":" in p)
    missing = int(fields["missing%"])
    kind = parts[0]
    if kind == "BM_HolesDistanceMatrix":
        label = "distance matrix {}x{}, '{}'".format(
            fields["N"], fields["F"], chr(int(fields["metric"])))
    elif kind == "BM_HolesKmeansStep":
        label = "k-means step 50,000x20, K = 8"
    elif kind == "BM_HolesTree":
        method = {"a": "average", "s": "single", "c": "centroid",
                  "m": "complete"}[chr(int(fields["method"]))]
        label = "{} linkage 5000x20".format(method)
    elif kind == "BM_HolesSom":
        label = "SOM 8x8, 50,000 steps"
    else:
        label = kind
    return label, missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default="build/bench/lacuna_holes_bench")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--filter", default=".")
    args = parser.parse_args()
    out = subprocess.run(
        [args.bench, "--benchmark_format=json",
         "--benchmark_repetitions={}".format(args.repetitions),
         "--benchmark_filter={}".format(args.filter)],
        check=True, capture_output=True, text=True).stdout
    best = {}
    order = []
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        label, missing = workload_name(run["run_name"])
        if label not in order:
            order.append(label)
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        t = run["cpu_time"] * scale
        key = (label, missing)
        best[key] = min(best.get(key, t), t)
    print("| workload | complete | 5% | 20% | worst ratio |")
    print("|---|---|---|---|---|")
    for label in order:
        times = [best.get((label, m)) for m in (0, 5, 20)]
        if None in times:
            continue
        worst = max(times[1], times[2]) / times[0]
        print("| {} | {:.1f} ms | {:.1f} ms | {:.1f} ms | {:.2f}x |".format(
            label, *times, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
