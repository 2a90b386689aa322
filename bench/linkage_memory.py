#!/usr/bin/env python3
"""Time and peak memory of the linkages against fastcluster, one process per
run (the peak resident size of a process is what a user meets).

    PYTHONPATH=python LACUNA_LIBRARY=build/liblacuna.so OPENBLAS_NUM_THREADS=1 \\
        python3 bench/linkage_memory.py [--data-items 20000] \\
        [--matrix-items 10000 20000] [--only matrix]

From data: lacuna.tree (centroid, median and Ward keep one profile per
cluster) against fastcluster.linkage_vector; from a matrix:
lacuna.tree_from_distances of scipy's pdist vector (which it reads as it
is, through CLibLinkagetreefromcondensed) against fastcluster.linkage on
the same vector, both as it is by default (it copies the vector) and with
preserve_input=False (it works in the caller's vector: its least memory);
time and memory counted from after pdist.  lacuna at one thread and at
--threads (default: the usable cores).  Gaussian blobs, F = 20, all values
present.
"""
import argparse
import os
import subprocess
import sys

RUN = r"""
import resource, sys, time
import numpy as np
which, method, n, threads = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rng = np.random.default_rng(2)
x = rng.uniform(-10, 10, size=(8, 20))[rng.integers(0, 8, n)] + rng.normal(size=(n, 20))
y = None
if "matrix" in which:
    from scipy.spatial.distance import pdist
    y = pdist(x)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
if which == "lacuna data":
    import lacuna
    lacuna.tree(x, method=method, n_threads=threads)
elif which == "lacuna matrix":
    import lacuna
    lacuna.tree_from_distances(y, method=method, n_threads=threads)
elif which == "fastcluster data":
    import fastcluster
    fastcluster.linkage_vector(x, method)
elif which == "fastcluster matrix":
    import fastcluster
    fastcluster.linkage(y, method)
else:
    import fastcluster
    fastcluster.linkage(y, method, preserve_input=False)
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"{seconds:.2f} {peak / 1024:.0f} {(peak - before) / 1024:.0f}")
"""


def run(which, method, n, threads=1):
    out = subprocess.run([sys.executable, "-c", RUN, which, method, str(n), str(threads)],
                         capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-items", type=int, default=20000)
    parser.add_argument("--matrix-items", type=int, nargs="+", default=[10000, 20000])
    parser.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--only", choices=["data", "matrix"])
    args = parser.parse_args()
    print("| run | lacuna s | lacuna peak MB (+ over input) | fastcluster s | "
          "fastcluster peak MB (+ over input) |")
    print("|---|---|---|---|---|")
    rows = []
    if args.only != "matrix":
        rows += [("data", m, args.data_items) for m in ("centroid", "median", "ward")]
    if args.only != "data":
        rows += [("matrix", m, n) for n in args.matrix_items
                 for m in ("complete", "average", "weighted", "ward", "centroid", "median")]
    for kind, method, n in rows:
        ours = run(f"lacuna {kind}", method, n)
        theirs = run(f"fastcluster {kind}", method, n)
        print(f"| {method} from {kind}, N={n} | {ours[0]:.2f} | {ours[1]} (+{ours[2]}) | "
              f"{theirs[0]:.2f} | {theirs[1]} (+{theirs[2]}) |")
        if kind == "matrix":
            lean = run("fastcluster matrix in place", method, n)
            print(f"| {method} from matrix, N={n}, fastcluster preserve_input=False | | | "
                  f"{lean[0]:.2f} | {lean[1]} (+{lean[2]}) |")
        if args.threads > 1:
            threaded = run(f"lacuna {kind}", method, n, args.threads)
            print(f"| {method} from {kind}, N={n}, {args.threads} threads | {threaded[0]:.2f} | "
                  f"{threaded[1]} (+{threaded[2]}) | | |")


if __name__ == "__main__":
    main()
