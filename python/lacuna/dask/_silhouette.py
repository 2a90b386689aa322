"""The silhouette of a partition, estimated on a sample of its items."""
import numpy as np

import dask
import dask.array as da

import lacuna
from lacuna import _codes
from . import _input


def silhouette_values(distances, labels):
    """Rousseeuw's (1987) silhouette of each item from a square distance
    matrix: (b - a) / max(a, b), a the mean distance to the rest of its
    cluster, b the lowest mean distance to another cluster; 0 for an item
    alone in its cluster (scikit-learn's convention)."""
    labels = np.asarray(labels)
    clusters = np.unique(labels)
    n = labels.size
    means = np.empty((n, clusters.size))
    sizes = np.empty(clusters.size)
    for j, c in enumerate(clusters):
        members = labels == c
        sizes[j] = members.sum()
        means[:, j] = distances[:, members].sum(axis=1)
    own = np.searchsorted(clusters, labels)
    own_size = sizes[own]
    with np.errstate(invalid="ignore", divide="ignore"):
        a = means[np.arange(n), own] / (own_size - 1)
        others = means / sizes
    others[np.arange(n), own] = np.inf
    b = others.min(axis=1)
    with np.errstate(invalid="ignore", divide="ignore"):
        s = (b - a) / np.maximum(a, b)
    s[(own_size == 1) | ~np.isfinite(s)] = 0.0
    return s


def _distances(sample, metric, weights):
    if metric == "euclidean" and "E" not in _codes.METRICS:
        # sqrt(W / W_shared * sum_shared w d^2) = sqrt(W * mean-squared)
        total_weight = sample.shape[1] if weights is None else float(np.sum(weights))
        d = lacuna.distance_matrix(sample, metric="e", weights=weights)
        return np.sqrt(total_weight * d)
    return lacuna.distance_matrix(sample, metric=metric, weights=weights)


def silhouette(data, labels, *, sample_size=2000, metric="euclidean", weights=None,
               random_state=None):
    """The mean silhouette of a partition, on `sample_size` items drawn
    uniformly (all items when there are fewer).

    metric : default 'euclidean', scikit-learn's silhouette_score default:
        sqrt(W / W_shared * sum of the weighted squared differences over the
        features both items have), the plain Euclidean distance on complete
        data; any lacuna measure otherwise.
    """
    data = _input.items(data)
    n, f = data.shape
    labels = da.asarray(labels)
    if labels.shape != (n,):
        raise ValueError(f"labels must hold one cluster per item ({n}), not {labels.shape}")
    if metric != "euclidean":
        metric = _input.metric(metric)
    w = _input.weights(weights, f)
    rng = _input.seed(random_state)
    index = np.sort(rng.choice(n, size=min(n, sample_size), replace=False))
    sample, sample_labels = dask.compute(data[index], labels[index])
    if np.isinf(sample).any():
        raise ValueError("data holds infinite values")
    if np.unique(sample_labels).size < 2:
        raise ValueError("the sample holds fewer than 2 clusters; the silhouette needs 2")
    return float(np.mean(silhouette_values(_distances(sample, metric, w), sample_labels)))
