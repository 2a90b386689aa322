#!/usr/bin/python3
"""Recovery of held-out values: lacuna's iterative PCA against the fills a
user would otherwise reach for.

A rank-k matrix (standard normal scores and loadings, column offsets,
noise of spread 0.05) with 10% of its values held out at random; each
method fills them and the table gives the RMSE on the held-out values and
the best of three wall times, one thread:
  - lacuna.pca(missing="iterative"), regularised and EM;
  - mean filling, then numpy's SVD (LAPACK gesdd) and a rank-k refill;
  - scikit-learn's IterativeImputer (BayesianRidge, 10 rounds; one
    regression per column and round, so not run on the wide matrix) and
    KNNImputer (5 neighbours), when installed.
R's missMDA (imputePCA, the same regularised iteration) is not packaged in
Debian, so it is not in the table.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/pca_missing_peers.py [--seed 1]
"""
import argparse
import os

for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_name] = "1"

import time  # noqa: E402

import numpy as np  # noqa: E402

import lacuna  # noqa: E402


def problem(rows, columns, rank, rng):
    truth = (rng.standard_normal((rows, rank)) @ rng.standard_normal((rank, columns))
             + 3 * rng.standard_normal(columns) + 0.05 * rng.standard_normal((rows, columns)))
    hole = rng.random((rows, columns)) < 0.1
    return truth, np.where(hole, np.nan, truth), hole


def mean_fill_svd(x, rank):
    filled = np.where(np.isnan(x), np.nanmean(x, axis=0), x)
    mean = filled.mean(axis=0)
    u, d, vt = np.linalg.svd(filled - mean, full_matrices=False)
    fit = mean + (u[:, :rank] * d[:rank]) @ vt[:rank]
    return np.where(np.isnan(x), fit, x)


def methods(rank, columns):
    yield "lacuna iterative PCA, regularised", lambda x: lacuna.pca(
        x, n_components=rank, missing="iterative", n_threads=1).completed
    yield "lacuna iterative PCA, EM", lambda x: lacuna.pca(
        x, n_components=rank, missing="iterative", regularized=False, n_threads=1).completed
    yield "mean fill + numpy SVD", lambda x: mean_fill_svd(x, rank)
    try:
        from sklearn.experimental import enable_iterative_imputer  # noqa: F401
        from sklearn.impute import IterativeImputer, KNNImputer
    except ImportError:
        return
    if columns <= 200:
        yield "scikit-learn IterativeImputer", lambda x: IterativeImputer(
            max_iter=10, random_state=0).fit_transform(x)
    yield "scikit-learn KNNImputer", lambda x: KNNImputer(n_neighbors=5).fit_transform(x)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    print("| matrix | k | method | held-out RMSE | time |")
    print("|---|---|---|---|---|")
    for rows, columns, rank in ((1000, 50, 5), (5000, 100, 10), (100, 2000, 5)):
        truth, x, hole = problem(rows, columns, rank, rng)
        for name, fill in methods(rank, columns):
            best = float("inf")
            for _ in range(3):
                start = time.perf_counter()
                filled = fill(x)
                best = min(best, time.perf_counter() - start)
            rmse = np.sqrt(np.mean((filled - truth)[hole] ** 2))
            print(f"| {rows} x {columns} | {rank} | {name} | {rmse:.4f} | {best:.3f} s |")


if __name__ == "__main__":
    main()
