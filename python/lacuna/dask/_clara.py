"""k-medoids for many items: CLARA (Kaufman & Rousseeuw 1990, ch. 3)."""
import numpy as np

import dask
from dask import delayed

from lacuna._common import check_cluster_count
from . import _chunks, _input
from ._one_machine import pam_medoids


class CLARAResult:
    """Outcome of :func:`clara`.

    Attributes
    ----------
    labels : dask array of int, each item's medoid's cluster (0 .. k - 1)
    medoids : ndarray of int, the item number of each cluster's medoid
    medoid_values : ndarray (k, features), the medoids' rows
    total : float, the sum of every item's distance to its nearest medoid
    sample_totals : ndarray, that sum for each sample's medoids
    """

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __repr__(self):
        return f"CLARAResult(medoids={self.medoids.tolist()}, total={self.total:.6g})"


def clara(data, k, *, samples=5, sample_size=None, metric="e", weights=None,
          random_state=None, check_finite=True):
    """k-medoids by CLARA: PAM (BUILD and SWAP) on `samples` uniform samples,
    each on a worker; every chunk is assigned to each sample's medoids and
    the set with the lowest total over all items wins (the first on ties).

    Parameters
    ----------
    samples : int, default 5 (R cluster::clara's default)
    sample_size : int, default 40 + 2 k (R's default), at most the items
    metric, weights, random_state : as for :func:`kmeans`

    The samples are drawn independently, so they run side by side; the
    original method puts the best medoids so far into each new sample, one
    sample after another.
    """
    data = _input.items(data)
    n, f = data.shape
    k = check_cluster_count(k, n)
    code = _input.metric(metric)
    w = _input.weights(weights, f)
    if samples < 1:
        raise ValueError(f"samples must be at least 1, not {samples}")
    size = min(n, sample_size or 40 + 2 * k)
    if size < max(k, 2):
        raise ValueError(f"sample_size {size} is smaller than k = {k} (or 2)")
    if check_finite:
        _input.check_finite(data)
    data = data.persist()
    rng = _input.seed(random_state)
    indices = [np.sort(rng.choice(n, size=size, replace=False)) for _ in range(samples)]
    seeds = rng.integers(2**31 - 1, size=samples)
    found = dask.compute(*[delayed(pam_medoids)(data[index], k, code, w, int(seed))
                           for index, seed in zip(indices, seeds)])
    medoids = [index[m] for index, m in zip(indices, found)]
    rows = dask.compute(*[data[m] for m in medoids])
    parts = dask.compute(*[delayed(_chunks.medoid_totals)(b, list(rows), code, w)
                           for b in data.to_delayed().ravel()])
    totals = np.zeros(samples)
    for part in parts:
        totals = totals + part
    best = int(np.argmin(totals))
    labels = data.map_blocks(_chunks.labels_of, rows[best], code, w, drop_axis=1,
                             dtype=np.int32, meta=np.empty(0, np.int32))
    return CLARAResult(labels=labels.astype(np.intp), medoids=medoids[best].astype(np.intp),
                       medoid_values=rows[best], total=float(totals[best]),
                       sample_totals=totals)
