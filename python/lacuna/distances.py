"""The distance matrix, distances between groups, item weights and the
data adjustment on its own."""
import numpy as np

from . import _arrays, _checks, _codes, _library
from ._common import Call
from ._common_doc import fill
from ._session import session


@fill
def adjust(data, *, mask=None, log2=False, center_rows=None, center_columns=None,
           normalize_rows=False, normalize_columns=False):
    """The data as the library adjusts it before an analysis.

    Parameters
    ----------
{input}
{adjust}

    Returns
    -------
    ndarray of float64
        The adjusted copy, NaN where a value is missing (the logarithm turns
        non-positive values into missing ones).
    """
    call = Call(data, mask, 0, None, None, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, empty=False)
    with _library.lock():
        _adjust_in_place(call)
    return call.matrix.adjusted()


def _adjust_in_place(call):
    """Adjust the call's private copy as its records ask (lock held).

    Every export adjusts first; the group distance then refuses an empty
    group at once, so it adjusts and does nothing else.
    """
    none = np.zeros(1, dtype=np.int32)
    _library.export("CLibClusterdistance")(
        *call.args, _arrays.address(call.weights), 0, 0, _arrays.address(none),
        _arrays.address(none), b"e", b"a", 0, call.row_adjust, call.column_adjust)


@fill
def distance_matrix(data, *, mask=None, weights=None, metric="euclidean", axis=0,
                    condensed=False, log2=False, center_rows=None, center_columns=None,
                    normalize_rows=False, normalize_columns=False, n_threads=None,
                    drop_empty=False):
    """Distances between all pairs of items.

    Parameters
    ----------
{input}
{weights}
{peer_metric}
    condensed : bool, default False
        Return the N (N - 1) / 2 distances in scipy's condensed order
        ((0, 1), (0, 2), ..., (1, 2), ...), as ``scipy.spatial.distance.pdist``
        does, instead of the square matrix.
{adjust}
{threads}
{empty}

    Returns
    -------
    ndarray
        N x N symmetric with zeros on the diagonal, or condensed. The value
        for items i > j is the measure evaluated with i as its first item.
    """
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty, metrics=_codes.METRICS)
    call.require_items(2, "a distance matrix")
    flat = condensed_distances(call, n_threads)
    n = call.item_count
    return flat if condensed else _arrays.condensed_to_square(flat, n)


def condensed_distances(call, n_threads=None):
    """The call's distances in scipy's condensed order, as the library writes
    them (any metric code)."""
    n = call.item_count
    flat = np.empty(n * (n - 1) // 2)  # the library writes every entry
    with session(n_threads=n_threads):
        status = _library.export("CLibGetcondenseddistances")(
            *call.args, _arrays.address(call.weights), call.metric_byte,
            call.matrix.transpose, call.row_adjust, call.column_adjust,
            _arrays.address(flat))
    if status != 1:
        raise MemoryError("the library ran out of memory for the distance matrix")
    return flat


@fill
def cluster_distance(data, group1, group2, *, method="mean", mask=None, weights=None,
                     metric="e", axis=0, log2=False, center_rows=None,
                     center_columns=None, normalize_rows=False, normalize_columns=False):
    """Distance between two groups of items.

    Parameters
    ----------
{input}
    group1, group2 : sequence of int
        Item numbers; the groups may overlap and a repeated item counts as
        often as it occurs.
    method : str, default 'mean'
        'a' mean: between the groups' mean centroids; 'm' median: between
        their median centroids; 's' single: the shortest pairwise distance;
        'x' complete: the longest; 'v' average: the mean pairwise distance.
{weights}
{metric}
{adjust}

    Returns
    -------
    float
    """
    code = _codes.code(method, _codes.GROUP_DISTANCE_METHODS, "group distance method")
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns)
    groups = []
    for name, group in (("group1", group1), ("group2", group2)):
        items = np.ascontiguousarray(np.asarray(group).ravel(), dtype=np.int64)
        if items.size == 0:
            raise ValueError(f"{name} is empty")
        if items.min() < 0 or items.max() >= call.item_count:
            raise ValueError(f"{name} holds item numbers outside 0 .. {call.item_count - 1}")
        groups.append(np.ascontiguousarray(items, dtype=np.int32))
    with _library.lock():
        value = _library.export("CLibClusterdistance")(
            *call.args, _arrays.address(call.weights), groups[0].size, groups[1].size,
            _arrays.address(groups[0]), _arrays.address(groups[1]), call.metric_byte,
            code.encode(), call.matrix.transpose, call.row_adjust, call.column_adjust)
    if value == -3.0 and code in "am" and np.all(call.weights >= 0):
        raise MemoryError("the library ran out of memory for the group centroids")
    return value


@fill
def item_weights(data, *, cutoff, exponent=1.0, mask=None, weights=None, metric="e",
                 axis=0, log2=False, center_rows=None, center_columns=None,
                 normalize_rows=False, normalize_columns=False, n_threads=None,
                 drop_empty=False):
    """One weight per item, smaller in crowded regions.

    The weight of item i is 1 / (1 + sum over items j nearer than `cutoff`
    of (1 - d(i, j) / cutoff) ** exponent): 1 for an item without a
    neighbour nearer than the cut-off.

    Parameters
    ----------
{input}
    cutoff : float
        Distance below which another item counts as a neighbour.
    exponent : float, default 1
        Power of each neighbour's closeness; 0 counts the neighbours.
    weights : array_like, optional
        Feature weights for the distance measure.
{metric}
{adjust}
{threads}
{empty}

    Returns
    -------
    ndarray of float64, one weight per item
    """
    cutoff = _checks.finite_number(cutoff, "cutoff")
    exponent = _checks.finite_number(exponent, "exponent")
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty)
    m = call.matrix
    buffer = np.ones(max(m.rows, m.columns, 1))
    buffer[: m.feature_count] = call.weights
    with session(n_threads=n_threads):
        status = _library.export("CLibCalculate_weights")(
            *call.args, _arrays.address(buffer), m.transpose, call.metric_byte,
            float(cutoff), float(exponent), call.row_adjust, call.column_adjust)
    if status != 1:
        raise MemoryError("the library ran out of memory for the weights")
    return buffer[: m.item_count].copy()
