"""Chunk by chunk: each item's nearest centroid, its distances to all
centroids, and the total of a partition."""
import numpy as np

import dask
import dask.array as da
from dask import delayed

from . import _chunks, _input


def _prepared(data, centroids, metric, weights, check_finite):
    data = _input.items(data)
    centroids = _input.centroids(centroids, data.shape[1])
    code = _input.metric(metric)
    w = _input.weights(weights, data.shape[1])
    if check_finite:
        _input.check_finite(data)
    return data, centroids, code, w


def assign(data, centroids, *, metric="e", weights=None, check_finite=True):
    """Each item's nearest centroid and its distance, as two dask arrays.

    Every chunk runs the one-machine :func:`lacuna.assign`, so the result
    has the same bits as that call on the whole data (ties go to the first
    centroid).
    """
    data, centroids, code, w = _prepared(data, centroids, metric, weights, check_finite)
    labels = data.map_blocks(_chunks.labels_of, centroids, code, w, drop_axis=1,
                             dtype=np.int32, meta=np.empty(0, np.int32))
    distances = data.map_blocks(_assigned_distance, centroids, code, w, drop_axis=1,
                                dtype=np.float64, meta=np.empty(0))
    return labels.astype(np.intp), distances


def _assigned_distance(block, centroids, metric, weights):
    from ._one_machine import assign
    return assign(block, centroids, metric, weights)[1]


def distances_to(data, centroids, *, metric="e", weights=None, check_finite=True):
    """The items x centroids distances as a dask array chunked like the
    items; each chunk is the one-machine :func:`lacuna.distances_to`."""
    data, centroids, code, w = _prepared(data, centroids, metric, weights, check_finite)
    k = centroids.shape[0]
    return data.map_blocks(_chunks.distances_of, centroids, code, w,
                           chunks=(data.chunks[0], (k,)), dtype=np.float64,
                           meta=np.empty((0, 0)))


def total(data, labels, centroids, *, metric="e", weights=None, check_finite=True):
    """The sum over all items of the distance to their cluster's centroid,
    added item by item within a chunk and chunk by chunk in order."""
    data, centroids, code, w = _prepared(data, centroids, metric, weights, check_finite)
    labels = da.asarray(labels)
    if labels.shape != (data.shape[0],):
        raise ValueError(f"labels must hold one cluster per item ({data.shape[0]}), "
                         f"not shape {labels.shape}")
    labels = labels.rechunk((data.chunks[0],))
    if np.isnan(labels.shape[0]):
        raise ValueError("labels have unknown chunk sizes")
    parts = [delayed(_checked_total)(b, l, centroids, code, w)
             for b, l in zip(data.to_delayed().ravel(), labels.to_delayed().ravel())]
    out = 0.0
    for part in dask.compute(*parts):
        out += part
    return out


def _checked_total(block, labels, centroids, metric, weights):
    labels = np.asarray(labels)
    if labels.size and (labels.min() < 0 or labels.max() >= centroids.shape[0]):
        raise ValueError(f"labels must lie in 0 .. {centroids.shape[0] - 1}")
    return _chunks.partition_total(block, labels.astype(np.intp), centroids, metric, weights)
