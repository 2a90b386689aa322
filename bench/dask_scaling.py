#!/usr/bin/python3
"""Scaling of lacuna.dask.kmeans over worker processes.

Blobs of N items x 16 features with 5% holes are generated on the workers
(dask's RandomState, the same values for every cluster size), k-means runs
from one fixed start for at most --steps steps, and the time per step is
printed for each number of workers, beside the one-process library call
(lacuna.kcluster from the same centroids) on the same data.

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_scaling.py \
        --items 20000000 --workers 1 2 4 8

--memory-limit gives each worker a limit (e.g. 1GB) to run on data bigger
than one worker's memory.
"""
import argparse
import time

import numpy as np

import dask
import dask.array as da
from distributed import Client, LocalCluster, wait

import lacuna.dask as ld
from lacuna.dask._one_machine import one

FEATURES = 16
K = 8


def make_data(items, chunk):
    state = da.random.RandomState(20270104)
    centres = np.random.default_rng(1).normal(0.0, 2.5, (K, FEATURES))
    which = state.randint(0, K, size=items, chunks=chunk)
    noise = state.normal(size=(items, FEATURES), chunks=(chunk, FEATURES))
    x = noise + da.from_array(centres)[which]
    holes = state.random_sample(size=(items, FEATURES), chunks=(chunk, FEATURES)) < 0.05
    return da.where(holes, np.nan, x), centres


def start_centroids(centres):
    return centres + np.random.default_rng(2).normal(0.0, 1.5, centres.shape)


def run_dask(workers, items, chunk, steps, memory_limit):
    kwargs = dict(n_workers=workers, threads_per_worker=1, processes=True,
                  dashboard_address=":0")
    if memory_limit:
        kwargs["memory_limit"] = memory_limit
    with LocalCluster(**kwargs) as cluster, Client(cluster):
        data, centres = make_data(items, chunk)
        data = data.persist()
        wait(data)
        began = time.perf_counter()
        result = ld.kmeans(data, K, init=start_centroids(centres), max_steps=steps,
                           check_finite=False)
        labels = result.labels.persist()
        wait(labels)
        seconds = time.perf_counter() - began
        counts = np.bincount(labels.compute(), minlength=K)
    return seconds, result, counts


def run_one_process(items, chunk):
    """The one-machine call a worker's share is measured against: Lloyd's
    iteration from the same centroids (no single-item moves, which a
    chunked step does not make) on one thread, like one worker."""
    with dask.config.set(scheduler="threads"):
        data, centres = make_data(items, chunk)
        x = data.compute()
    began = time.perf_counter()
    result = one.kcluster(x, K, init=start_centroids(centres), single_moves=False, n_threads=1)
    return time.perf_counter() - began, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--items", type=int, default=20_000_000)
    parser.add_argument("--chunk", type=int, default=250_000)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--memory-limit", default=None)
    parser.add_argument("--no-one-process", action="store_true")
    args = parser.parse_args()
    print(f"N = {args.items} x {FEATURES}, 5% holes, k = {K}, chunks of {args.chunk} rows; "
          f"stand-in one-machine functions: {one.__name__ != 'lacuna'}")
    base = None
    steps = None
    for workers in args.workers:
        seconds, result, counts = run_dask(workers, args.items, args.chunk, args.steps,
                                           args.memory_limit)
        per_step = seconds / (result.steps + 1)
        base = base or per_step
        steps = result.steps
        print(f"workers {workers}: {seconds:8.2f} s, {result.steps} steps + first assignment, "
              f"{per_step:7.3f} s/step, speed-up {base / per_step:5.2f}, "
              f"total {result.total:.10g}, converged {result.converged}", flush=True)
    if not args.no_one_process:
        seconds, result = run_one_process(args.items, args.chunk)
        per_step = f", {seconds / (steps + 1):7.3f} s/step over the chunked run's steps" \
            if steps is not None else ""
        print(f"one process, one thread (lacuna.kcluster from the same centroids, "
              f"single_moves=False): {seconds:8.2f} s{per_step}, error {result.error:.10g}",
              flush=True)


if __name__ == "__main__":
    main()
