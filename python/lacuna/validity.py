"""Validity indices of a clustering: silhouette widths, the
Calinski-Harabasz and Davies-Bouldin indices, and the cophenetic
correlation of a tree.

On complete data under the Euclidean distance they are scikit-learn's
``silhouette_samples``, ``calinski_harabasz_score`` and
``davies_bouldin_score`` and scipy's ``cophenet``.  With missing values:

* the silhouette takes the distance measure's own rule for missing values
  (the measure sees only the features two items share);
* Calinski-Harabasz and Davies-Bouldin take each cluster's centroid, and
  the overall mean, from the present values of each feature, and the
  squared Euclidean distance between an item and a centroid (or two
  centroids) over the features present in both, scaled by F / F_shared
  (F features in all, F_shared present in both): R ``dist``'s rule for
  missing values.  On complete data the scale is 1.
"""
from collections import namedtuple

import numpy as np

from . import _arrays, _codes, _library
from ._common import INPUT_DOC, Call
from ._session import session

# The measure codes the 1.2 exports take beyond the package's table of
# names: 'E' euclidean, 'q' sqeuclidean, 'B' cityblock (sums over the shared
# features scaled by W / Wshared).
_LIBRARY_CODES = ("E", "q", "B")


def _metric_code(metric):
    """The code of a measure name or code; the 1.2 codes as letters too."""
    if isinstance(metric, str) and metric in _LIBRARY_CODES:
        return metric
    return _codes.code(metric, _codes.METRICS, "metric")


# The Euclidean distance, by name where the package's table has it.
_EUCLIDEAN = "euclidean" if "E" in _codes.METRICS else "E"

Silhouette = namedtuple("Silhouette", ["widths", "neighbors", "mean", "cluster_means",
                                       "clusters"])
Silhouette.__doc__ = """Silhouette widths of a partition.

widths : ndarray (n_items,), s(i) in [-1, 1]
neighbors : ndarray (n_items,), the label of each item's nearest other
    cluster (the one that gives b)
mean : float, the mean width over all items (scikit-learn's
    ``silhouette_score``)
cluster_means : ndarray (k,), the mean width of each cluster's members
clusters : ndarray (k,), the labels in the order of cluster_means
"""


def _labels(labels, item_count):
    """Cluster numbers 0 .. k - 1 from any labels, with 2 <= k <= n - 1."""
    given = np.asarray(labels)
    if given.ndim != 1 or given.size != item_count:
        raise ValueError(f"labels must hold one label per item ({item_count}), "
                         f"not shape {given.shape}")
    values, ids = np.unique(given, return_inverse=True)
    k = values.size
    if not 2 <= k <= item_count - 1:
        raise ValueError(f"the labels name {k} clusters; a validity index needs "
                         f"2 .. n_items - 1 = {item_count - 1}")
    return np.ascontiguousarray(ids.ravel(), dtype=np.int32), k, values


def _result(widths, neighbors, ids, k, values):
    counts = np.bincount(ids, minlength=k)
    sums = np.bincount(ids, weights=widths, minlength=k)
    return Silhouette(widths, values[neighbors], float(np.mean(widths)), sums / counts, values)


def _status(status, what):
    if status == -1:
        raise MemoryError(f"the library ran out of memory for the {what}")
    if status != 1:
        raise ValueError(f"the library refused the {what}'s arguments")


def silhouette(data, labels, *, metric=_EUCLIDEAN, mask=None, weights=None, axis=0,
               n_threads=None):
    """Silhouette width of every item (Rousseeuw 1987).

    For item i of cluster A, a(i) is the mean distance to the other members
    of A, b(i) the smallest mean distance to the members of another
    cluster, and s(i) = (b - a) / max(a, b); 0 for an item alone in its
    cluster (scikit-learn's rule).

    Parameters
    ----------
{input}
    labels : array_like, one label per item
        Any hashable labels; they must name 2 .. n_items - 1 clusters.
    metric : str, default 'euclidean'
        A distance measure of :mod:`lacuna.metrics`, or one of the codes
        'E' (euclidean), 'q' (sqeuclidean as a sum), 'B' (cityblock as a
        sum). The default is scikit-learn's; with missing values it is R
        dist's rule: sqrt(F / F_shared * sum over the shared features).
    weights : array_like, optional
        Feature weights of the measure (default all 1).
    n_threads : int, optional
        Threads the library may use (default: the cores available); the
        widths are the same bits for any count.

    Returns
    -------
    Silhouette
        ``widths`` (scikit-learn's ``silhouette_samples``), ``mean``
        (``silhouette_score``) and ``cluster_means``.
    """
    code = _metric_code(metric)
    call = Call(data, mask, axis, weights)
    call.metric = code
    ids, k, values = _labels(labels, call.item_count)
    widths = np.empty(call.item_count)
    neighbors = np.empty(call.item_count, dtype=np.int32)
    with session(n_threads=n_threads):
        status = _library.export("CLibSilhouette")(
            *call.args, _arrays.address(call.weights), call.metric_byte,
            call.matrix.transpose, k, _arrays.address(ids), _arrays.address(widths),
            _arrays.address(neighbors))
    _status(status, "silhouette")
    return _result(widths, neighbors, ids, k, values)


def silhouette_from_distances(distances, labels, *, n_threads=None):
    """Silhouette widths from a distance matrix the caller has.

    Parameters
    ----------
    distances : array_like
        A square symmetric N x N matrix or a condensed vector in scipy's
        order, as :func:`distance_matrix` returns.
    labels : array_like, one label per item (2 .. N - 1 clusters)
    n_threads : int, optional

    Returns
    -------
    Silhouette
        As :func:`silhouette`; on the library's own matrix of the data the
        widths are the same bits as :func:`silhouette`'s.
    """
    matrix = _arrays.Distances(distances)
    ids, k, values = _labels(labels, matrix.item_count)
    widths = np.empty(matrix.item_count)
    neighbors = np.empty(matrix.item_count, dtype=np.int32)
    with session(n_threads=n_threads):
        status = _library.export("CLibSilhouettefromdistances")(
            matrix.item_count, matrix.rows(), k, _arrays.address(ids),
            _arrays.address(widths), _arrays.address(neighbors))
    _status(status, "silhouette")
    return _result(widths, neighbors, ids, k, values)


def _grouped(data, labels, mask, axis):
    """Values (NaN where missing) as items x features, cluster numbers, k."""
    matrix = _arrays.Matrix(data, mask, axis)
    values = matrix.adjusted()
    if matrix.transpose:
        values = values.T
    present = ~np.isnan(values)
    empty = np.flatnonzero(~present.any(axis=1))
    if empty.size:
        raise ValueError(f"item {empty[0]} has no present value")
    if not np.all(np.isfinite(values[present])):
        raise ValueError("the data hold an infinite value")
    ids, k, _ = _labels(labels, values.shape[0])
    return values, present, ids, k


def _means(values, present, ids, k):
    """Mean of the present values of each feature in each cluster (NaN
    where a cluster has none), and the overall mean of each feature."""
    filled = np.where(present, values, 0.0)
    sums = np.zeros((k, values.shape[1]))
    counts = np.zeros((k, values.shape[1]))
    np.add.at(sums, ids, filled)
    np.add.at(counts, ids, present)
    with np.errstate(invalid="ignore", divide="ignore"):
        centroids = sums / counts
        overall = filled.sum(axis=0) / present.sum(axis=0)
    return centroids, overall


def _scaled_squares(x, y):
    """Squared Euclidean distances of the rows of x to the rows of y (or
    row by row when they broadcast), over the features present in both,
    scaled by F / F_shared."""
    d = x - y
    shared = ~np.isnan(d)
    total = np.where(shared, d * d, 0.0).sum(axis=-1)
    count = shared.sum(axis=-1)
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(count > 0, total * (x.shape[-1] / np.maximum(count, 1)), np.nan)


def calinski_harabasz(data, labels, *, mask=None, axis=0):
    """The Calinski-Harabasz index (variance ratio criterion; Calinski and
    Harabasz 1974): [B / (k - 1)] / [W / (n - k)], B the between-cluster and
    W the within-cluster sum of squared distances to the centroids.

    Higher is better. Equals scikit-learn's ``calinski_harabasz_score`` on
    complete data (1.0 when W = 0, as there). With missing values see the
    module's documentation.

    Parameters
    ----------
{input}
    labels : array_like, one label per item (2 .. n_items - 1 clusters)

    Returns
    -------
    float
    """
    values, present, ids, k = _grouped(data, labels, mask, axis)
    n = values.shape[0]
    centroids, overall = _means(values, present, ids, k)
    within = float(np.nansum(_scaled_squares(values, centroids[ids])))
    counts = np.bincount(ids, minlength=k)
    between = float(np.nansum(counts * _scaled_squares(centroids, overall[None, :])))
    if within == 0.0:
        return 1.0
    return between * (n - k) / (within * (k - 1.0))


def davies_bouldin(data, labels, *, mask=None, axis=0):
    """The Davies-Bouldin index (Davies and Bouldin 1979): the mean over the
    clusters of max over the other clusters of (s_a + s_b) / d(c_a, c_b), s
    the mean Euclidean distance of a cluster's members to its centroid and
    d the distance between centroids.

    Lower is better. Equals scikit-learn's ``davies_bouldin_score`` on
    complete data (with its rules: 0 when every s or every d is 0, and a
    pair of coinciding centroids left out). With missing values see the
    module's documentation.

    Parameters
    ----------
{input}
    labels : array_like, one label per item (2 .. n_items - 1 clusters)

    Returns
    -------
    float
    """
    values, present, ids, k = _grouped(data, labels, mask, axis)
    centroids, _ = _means(values, present, ids, k)
    to_own = np.sqrt(_scaled_squares(values, centroids[ids]))
    spread = np.bincount(ids, weights=to_own, minlength=k) / np.bincount(ids, minlength=k)
    between = np.sqrt(_scaled_squares(centroids[:, None, :], centroids[None, :, :]))
    if np.allclose(spread, 0) or np.allclose(between, 0):
        return 0.0
    between[between == 0] = np.inf
    combined = spread[:, None] + spread[None, :]
    return float(np.mean(np.max(combined / between, axis=1)))


def cophenetic_correlation(tree, distances):
    """Pearson correlation of the cophenetic distances of a tree with the
    distances it was built from (Sokal and Rohlf 1962).

    The cophenetic distance of two items is the height of the join that
    first puts them together: the monotone height of :class:`Tree`, as
    ``Tree.linkage`` gives scipy, so this is scipy's
    ``cophenet(tree.linkage, distances)[0]``.

    Parameters
    ----------
    tree : Tree
    distances : array_like
        A square symmetric N x N matrix or a condensed vector in scipy's
        order, of the tree's N items.

    Returns
    -------
    float
    """
    given = np.asarray(distances, dtype=np.float64)
    if given.ndim == 1:
        n = tree.n_items
        if given.size != n * (n - 1) // 2:
            raise ValueError(f"{given.size} condensed distances for a tree of {n} items; "
                             f"expected {n * (n - 1) // 2}")
        square = np.zeros((n, n))
        rows, columns = np.triu_indices(n, 1)
        square[rows, columns] = given
        square[columns, rows] = given
    elif given.ndim == 2 and given.shape == (tree.n_items, tree.n_items):
        square = given
    else:
        raise ValueError(f"distances of shape {given.shape} for a tree of {tree.n_items} "
                         "items; give an N x N matrix or a condensed vector")
    if not np.all(np.isfinite(square[~np.eye(square.shape[0], dtype=bool)])):
        raise ValueError("the distances hold a value that is not finite")
    n = tree.n_items
    if n < 3:
        raise ValueError("a cophenetic correlation needs at least 3 items")
    # Centred sums over the pairs each join brings together: the heights
    # about their pair-weighted mean, the distances about theirs.
    upper = square[np.triu_indices(n, 1)]
    mean_d = upper.mean()
    members, counts, sums = [], [], []
    for left, right in tree.children:
        groups = [np.array([c]) if c >= 0 else members[-c - 1] for c in (left, right)]
        members.append(np.concatenate(groups))
        counts.append(groups[0].size * groups[1].size)
        sums.append(square[np.ix_(groups[0], groups[1])].sum())
    counts = np.asarray(counts, dtype=np.float64)
    heights = np.asarray(tree.heights, dtype=np.float64)
    centred = heights - np.sum(heights * counts) / counts.sum()
    cov = np.sum(centred * (np.asarray(sums) - mean_d * counts))
    var_c = np.sum(centred * centred * counts)
    var_d = np.sum((upper - mean_d) ** 2)
    return float(cov / np.sqrt(var_c * var_d))

for _function in (silhouette, calinski_harabasz, davies_bouldin):
    _function.__doc__ = _function.__doc__.replace("{input}", INPUT_DOC)
