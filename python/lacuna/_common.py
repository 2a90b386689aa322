"""What the analyses share: the prepared input of one call."""
import numpy as np

from . import _arrays, _checks, _codes

ADJUST_DOC = """    log2 : bool, default False
        Replace every value by its base-2 logarithm first; values that are
        0, negative or missing become missing.
    center_rows, center_columns : {None, 'mean', 'median'}
        Subtract from each row (column) the mean or median of its present
        values, after the logarithm; rows are adjusted before columns.
    normalize_rows, normalize_columns : bool, default False
        Divide each row (column) by the root of the sum of squares of its
        present values, after centring."""

INPUT_DOC = """    data : array_like, shape (rows, columns)
        The data matrix: a numpy array, a list of lists, a pandas DataFrame
        (its index and columns become the names) or a masked array. NaN marks
        a missing value; an infinite value is an error naming its row and
        column. The caller's array is never modified.
    mask : array_like of bool, optional
        True where a value is present. Values where it is False are missing,
        whatever they hold; NaN is missing in any case.
    axis : {0, 1}, default 0
        0 clusters the rows (each row an item described by the columns);
        1 clusters the columns."""

EMPTY_DOC = """    drop_empty : bool, default False
        A row or column with no present value (it would be at distance 0
        from everything) is an error; True leaves such rows and columns out
        instead, with a warning (lacuna.EmptyDropped) naming them, and the
        result's names are those of the rows or columns kept (unnamed ones
        are named by their original numbers)."""


class Call:
    """The private buffers of one analysis call."""

    def __init__(self, data, mask=None, axis=0, weights=None, metric=None,
                 log2=False, center_rows=None, center_columns=None,
                 normalize_rows=False, normalize_columns=False, drop_empty=False,
                 empty=True, metrics=_codes.ORIGINAL_METRICS):
        # `metrics`: the measures the call's exports compute (the older
        # exports would read a peer code as 'e', so they are refused there).
        self.matrix = _arrays.Matrix(data, mask, axis)
        self.metric = None if metric is None else _codes.code(metric, metrics, "metric")
        self.weights = _arrays.feature_weights(weights, self.matrix.feature_count)
        # empty=False: rows and columns with no present value are harmless here.
        kept = _checks.refuse_or_drop_empty(self.matrix, drop_empty, log2) if empty else None
        if kept is not None:
            self.matrix.keep(*kept)
            self.weights = np.ascontiguousarray(self.weights[kept[1 - axis]])
        # The records themselves are kept for as long as the references are.
        self.row_adjust, self.column_adjust, self._records = _arrays.adjustment(
            log2, center_rows, center_columns, normalize_rows, normalize_columns)
        m = self.matrix
        self.args = (m.rows, m.columns, m.data_rows(), m.mask_rows())

    @property
    def metric_byte(self):
        return self.metric.encode()

    @property
    def item_count(self):
        return self.matrix.item_count

    def names(self):
        """Item names: the caller's, or the item numbers as text."""
        names = self.matrix.item_names
        return names if names is not None else [str(i) for i in range(self.item_count)]

    def require_items(self, least, what):
        if self.item_count < least:
            axis = "columns" if self.matrix.transpose else "rows"
            raise ValueError(f"{what} needs at least {least} items; the data has "
                             f"{self.item_count} {axis}")


def check_cluster_count(k, item_count, what="k"):
    if isinstance(k, bool) or not hasattr(k, "__index__"):
        raise ValueError(f"{what} must be an int, not {k!r}")
    k = k.__index__()
    if k < 1:
        raise ValueError(f"{what} must be at least 1, not {k}")
    if k > item_count:
        raise ValueError(f"{what} = {k} clusters is more than the {item_count} items")
    return k


def check_labels(labels, item_count, k=None):
    """Cluster numbers 0 .. k - 1 as a private int32 array; k inferred if None."""
    try:
        given = np.asarray(labels)
    except (TypeError, ValueError):
        raise ValueError("labels must be integers") from None
    if given.ndim != 1 or given.size != item_count:
        raise ValueError(f"labels must hold one cluster number per item ({item_count}), "
                         f"not shape {given.shape}")
    if given.size and not np.issubdtype(given.dtype, np.integer):
        if not np.all(np.equal(np.mod(given, 1), 0)):
            raise ValueError("labels must be whole numbers")
    out = np.ascontiguousarray(given, dtype=np.int64)
    if k is None:
        k = int(out.max()) + 1 if out.size else 0
    if out.size and (out.min() < 0 or out.max() >= k):
        raise ValueError(f"labels must lie in 0 .. {k - 1}")
    return np.ascontiguousarray(out, dtype=np.int32), k


def check_passes(passes):
    return _checks.count(passes, "passes")
