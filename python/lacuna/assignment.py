"""New items measured against given centroids: the nearest centroid of each
item, and the items x centroids distance matrix."""
import numpy as np

from . import _arrays, _codes, _library
from ._common import Call
from ._common_doc import fill
from ._session import session


class CentroidMatrix:
    """Centroids (k x features, NaN where a centroid has no value) as the
    library takes them: in the data's orientation, with their mask."""

    def __init__(self, centroids, matrix, what="centroids"):
        if hasattr(centroids, "centroids") and not isinstance(centroids, np.ndarray):
            centroids = centroids.centroids
        try:
            values = np.array(centroids, dtype=np.float64, copy=True)
        except (TypeError, ValueError):
            raise ValueError(f"{what} must be a 2-D array of numbers (k x features)") from None
        if values.ndim == 1 and matrix.feature_count == values.size:
            values = values.reshape(1, -1)
        features = matrix.feature_count
        if values.ndim != 2 or values.shape[1] != features or values.shape[0] < 1:
            raise ValueError(f"{what} must have shape (k, {features}) (one row per centroid, "
                             f"one column per feature), not {values.shape}")
        if np.isinf(values).any():
            raise ValueError(f"{what} must be finite (NaN marks a missing value)")
        present = ~np.isnan(values)
        empty = np.flatnonzero(~present.any(axis=1))
        if empty.size:
            raise ValueError(f"{what} {empty[0]} has no present value; every centroid needs "
                             "at least one")
        values[~present] = 0.0
        self.count = values.shape[0]
        if matrix.transpose:
            values, present = values.T, present.T
        self.values = np.ascontiguousarray(values)
        self.present = np.ascontiguousarray(present, dtype=np.int32)
        self._keep = []

    def value_rows(self):
        return _arrays.row_pointers(self.values, self._keep)

    def mask_rows(self):
        return _arrays.row_pointers(self.present, self._keep)


def _checked_call(data, mask, axis, weights, metric):
    """The call's buffers, refusing what no centroid can be measured against."""
    call = Call(data, mask, axis, weights, metric, metrics=_codes.METRICS)
    m = call.matrix
    present = m.present.astype(bool)
    if np.isinf(m.values[present]).any():
        raise ValueError("data must be finite (NaN marks a missing value)")
    empty = np.flatnonzero(~present.any(axis=1 - m.transpose))
    if empty.size:
        axis_name = "column" if m.transpose else "row"
        raise ValueError(f"{axis_name} {empty[0]} has no present value; drop it or fill it")
    return call


def _outcome(status, what):
    if status == -1:
        raise MemoryError(f"the library ran out of memory for {what}")
    if status != 1:
        raise ValueError(f"{what} refused the input")


@fill
def assign(data, centroids, *, metric="e", mask=None, weights=None, axis=0, n_threads=None):
    """The nearest centroid of each item, and its distance.

    Parameters
    ----------
{input}
    centroids : array_like (k, features) or a :class:`KClusterResult`
        One centroid per row, NaN where a centroid has no value (as
        :func:`kcluster` returns them); each needs a present value.
{weights}
{metric}
{threads}

    Returns
    -------
    labels : ndarray of int
        Each item's nearest centroid (0 .. k - 1), the first of equally near
        ones; a NaN distance loses to any number.
    distances : ndarray
        That distance, as :func:`distances_to` gives it (scikit-learn's
        ``KMeans.predict`` gives the labels only, under squared Euclidean).
    """
    call = _checked_call(data, mask, axis, weights, metric)
    given = CentroidMatrix(centroids, call.matrix)
    n = call.item_count
    labels = np.zeros(max(n, 1), dtype=np.int32)
    distances = np.zeros(max(n, 1))
    with session(None, n_threads):
        status = _library.export("CLibNearestcentroids")(
            *call.args, _arrays.address(call.weights), call.matrix.transpose, call.metric_byte,
            given.count, given.value_rows(), given.mask_rows(), _arrays.address(labels),
            _arrays.address(distances))
    _outcome(status, "assign")
    return labels[:n].astype(np.intp), distances[:n]


@fill
def distances_to(data, centroids, *, metric="e", mask=None, weights=None, axis=0,
                 n_threads=None):
    """The distance of every item to every centroid.

    Parameters
    ----------
{input}
    centroids : array_like (k, features) or a :class:`KClusterResult`
        One centroid per row, NaN where a centroid has no value.
{weights}
{metric}
{threads}

    Returns
    -------
    ndarray (items, k)
        Entry [i, j]: item i against centroid j under `metric`, item first
        (scikit-learn's ``KMeans.transform`` gives the Euclidean distance).
    """
    call = _checked_call(data, mask, axis, weights, metric)
    given = CentroidMatrix(centroids, call.matrix)
    n = call.item_count
    out = np.zeros((max(n, 1), given.count))
    keep = []
    with session(None, n_threads):
        status = _library.export("CLibCentroiddistances")(
            *call.args, _arrays.address(call.weights), call.matrix.transpose, call.metric_byte,
            given.count, given.value_rows(), given.mask_rows(), _arrays.row_pointers(out, keep))
    _outcome(status, "distances_to")
    return out[:n]


def partial_sums(block, centroids, *, metric="e", weights=None, current=None, present=None,
                 n_threads=1):
    """One k-means step over a block of items, for hosts that split the data
    into blocks (lacuna.dask): one library call gives each item's nearest
    centroid and, per cluster, what the next centroids need.

    A lean call for a caller that has checked its input: `block` is a 2-D
    float64 array (items as rows, NaN missing, no infinities, not copied
    when C-ordered), `centroids` (k, features) with NaN where a centroid has
    no value (each needs a present one), `weights` None or one per feature.

    current : array of int, optional
        The items' clusters before the step: an item keeps its cluster
        unless a centroid is strictly nearer (the rule of :func:`kcluster`'s
        steps).  None: the nearest centroid as :func:`assign` gives it.
    present : int32 array (items, features), C-ordered, optional
        1 where a value is present (NaN is then not looked at); by default
        built from the NaNs.  A host that calls this often passes a buffer
        it reuses, which saves allocating the mask on every call.
    n_threads : int, default 1 (a block is one task among many); the
        results are the same bits for any count.

    Returns
    -------
    labels : ndarray of int32
    distances : ndarray, each item's distance to its label's centroid
    sums : ndarray (k, features), the members' present values added in item order
    counts : ndarray (k, features) of float64, how many values each sum holds
    members : ndarray (k,) of int64, the items of each cluster
    """
    values = np.ascontiguousarray(block, dtype=np.float64)
    n, f = values.shape
    given = np.asarray(centroids, dtype=np.float64)
    k = given.shape[0]
    if present is None:
        mask = np.empty(values.shape, dtype=np.int32)
        np.equal(values, values, out=mask, casting="unsafe")
    else:
        mask = present
        if mask.shape != values.shape or mask.dtype != np.int32 or not mask.flags.c_contiguous:
            raise ValueError(f"present must be a C-ordered int32 array of shape {values.shape}")
    centre_mask = (~np.isnan(given)).astype(np.int32)
    centre_values = np.where(centre_mask != 0, given, 0.0)
    w = np.ones(f) if weights is None else np.ascontiguousarray(weights, dtype=np.float64)
    labels = np.empty(max(n, 1), dtype=np.int32)
    distances = np.empty(max(n, 1))
    sums = np.zeros((k, f))
    counts = np.zeros((k, f), dtype=np.int32)
    members = np.zeros(k, dtype=np.int32)
    own = None if current is None else np.ascontiguousarray(current, dtype=np.int32)
    keep = []
    with session(None, n_threads):
        status = _library.export("CLibNearestcentroidsums")(
            n, f, _arrays.row_pointers(values, keep), _arrays.row_pointers(mask, keep),
            _arrays.address(w), 0, _codes.code(metric, _codes.METRICS, "metric").encode(), k,
            _arrays.row_pointers(centre_values, keep), _arrays.row_pointers(centre_mask, keep),
            None if own is None else _arrays.address(own), _arrays.address(labels),
            _arrays.address(distances), _arrays.row_pointers(sums, keep),
            _arrays.row_pointers(counts, keep), _arrays.address(members))
    _outcome(status, "partial_sums")
    return (labels[:n], distances[:n], sums, counts.astype(np.float64),
            members.astype(np.int64))
