"""TEMPORARY stand-in for the one-machine searches (`assign`, `distances_to`,
`kcluster(init=...)`, `kmedoids(init="build")`) until they are merged.

Used by :mod:`lacuna.dask` only while ``lacuna.assign`` is absent (see
``_one_machine.py``); delete this file together with that line.  It
computes the weighted mean-squared ('e') and mean-absolute ('b') measures
in numpy, summing the features in index order exactly as the library's
plain path does, and otherwise calls the library's existing exports.
"""
import numpy as np

import lacuna
from lacuna import _codes


def _measure_sums(data, centroids, weights, absolute):
    data = np.asarray(data, dtype=np.float64)
    centroids = np.asarray(centroids, dtype=np.float64)
    n, f = data.shape
    w = np.ones(f) if weights is None else np.asarray(weights, dtype=np.float64)
    total = np.zeros((n, centroids.shape[0]))
    weight = np.zeros((n, centroids.shape[0]))
    for j in range(f):  # features in index order, as the library adds them
        x = data[:, j][:, None]
        y = centroids[:, j][None, :]
        shared = ~np.isnan(x) & ~np.isnan(y)
        d = np.where(shared, x - y, 0.0)
        term = w[j] * np.abs(d) if absolute else (w[j] * d) * d
        total = np.where(shared, total + term, total)
        weight = np.where(shared, weight + w[j], weight)
    return total, weight


def distances_to(data, centroids, *, metric="e", weights=None, mask=None):
    code = _codes.code(metric, _codes.METRICS, "metric")
    if code not in "eb":
        raise NotImplementedError("the stand-in computes only 'e' and 'b'")
    data = np.array(data, dtype=np.float64)
    if mask is not None:
        data[~np.asarray(mask, dtype=bool)] = np.nan
    total, weight = _measure_sums(data, centroids, weights, code == "b")
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(weight == 0.0, 0.0, total / weight)


def assign(data, centroids, *, metric="e", weights=None, mask=None):
    d = distances_to(data, centroids, metric=metric, weights=weights, mask=mask)
    labels = np.argmin(d, axis=1) if d.shape[0] else np.zeros(0, dtype=np.intp)
    return labels.astype(np.intp), d[np.arange(d.shape[0]), labels]


def kcluster(data, k, *, init="k-means++", method="mean", metric="e", weights=None,
             random_state=None, passes=10):
    if isinstance(init, str):
        return lacuna.kcluster(data, k, method=method, metric=metric, weights=weights,
                               passes=passes, random_state=random_state)
    labels, _ = assign(data, init, metric=metric, weights=weights)
    return lacuna.kcluster(data, k, method=method, metric=metric, weights=weights,
                           initial=labels)


def kmedoids(data, k, *, init="build", metric="e", weights=None, random_state=None):
    return lacuna.kmedoids(data, k, metric=metric, weights=weights, passes=10,
                           random_state=random_state)
