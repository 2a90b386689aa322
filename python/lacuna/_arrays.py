"""Turning the caller's array-likes into the buffers the exports take.

Every buffer handed to the library is a private copy: the exports adjust
the data and the mask in place, and the caller's arrays must never change.
"""
import ctypes

import numpy as np

from . import _checks
from ._library import AdjustOptions

_INT_MAX = 2**31 - 1


def _is_dataframe(value):
    return type(value).__module__.split(".")[0] == "pandas" and hasattr(value, "columns")


def _names(labels):
    return [str(label) for label in labels]


class Matrix:
    """A private copy of a data matrix, its presence mask and its names.

    Attributes
    ----------
    values : ndarray of float64, C order, rows x columns
    present : ndarray of int32, 1 where a value is present, 0 where missing;
        None for a matrix taken as complete, whose missing values are NaN
    transpose : int, 0 when the rows are the items, 1 when the columns are
    row_names, column_names : list of str or None
    """

    def __init__(self, data, mask=None, axis=0, complete=False):
        if axis not in (0, 1):
            raise ValueError(f"axis must be 0 (the rows are the items) or 1 (the columns are), not {axis!r}")
        self.row_names = self.column_names = None
        hidden = None
        if _is_dataframe(data):
            self.row_names = _names(data.index)
            self.column_names = _names(data.columns)
            try:
                values = data.to_numpy(dtype=np.float64, na_value=np.nan)
            except (TypeError, ValueError):
                bad = [str(c) for c in data.columns
                       if not np.issubdtype(np.asarray(data[c]).dtype, np.number)]
                raise ValueError("every column must be numeric; not numeric: "
                                 + ", ".join(bad[:5])) from None
        elif np.ma.isMaskedArray(data):
            hidden = np.ma.getmaskarray(data)
            values = np.ma.getdata(data)
        else:
            values = data
        try:
            values = np.array(values, dtype=np.float64, order="C", copy=True)
        except (TypeError, ValueError) as exc:
            raise ValueError(f"data must be a 2-D array of numbers ({exc})") from None
        if values.ndim != 2:
            raise ValueError(f"data must be 2-D (items x features), not {values.ndim}-D "
                             f"of shape {values.shape}")
        if max(values.shape) > _INT_MAX:
            raise ValueError(f"data of shape {values.shape} is larger than the library takes")
        self.transpose = axis
        self._keep = []
        if complete:
            # Taken as it is: the caller checks that every value is finite.
            if hidden is not None:
                values[hidden] = np.nan
            self.values = values
            self.present = None
            return
        present = ~np.isnan(values)
        if hidden is not None:
            present &= ~hidden
        if mask is not None:
            given = np.asarray(mask)
            if given.shape != values.shape:
                raise ValueError(f"mask has shape {given.shape}, data {values.shape}; "
                                 "they must match")
            present &= given.astype(bool)
        _checks.refuse_infinite(values, present, self.row_names, self.column_names)
        # Missing values are never read; zeros keep NaN out of the buffers.
        values[~present] = 0.0
        self.values = values
        self.present = np.ascontiguousarray(present, dtype=np.int32)

    @property
    def rows(self):
        return self.values.shape[0]

    @property
    def columns(self):
        return self.values.shape[1]

    @property
    def item_count(self):
        return self.values.shape[self.transpose]

    @property
    def feature_count(self):
        return self.values.shape[1 - self.transpose]

    @property
    def item_names(self):
        return self.column_names if self.transpose else self.row_names

    @property
    def feature_names(self):
        return self.row_names if self.transpose else self.column_names

    def keep(self, rows, columns):
        """Keep only the given rows and columns (before any buffer is handed
        out); unnamed rows and columns are named by their original numbers."""
        if self.row_names is None:
            self.row_names = [str(i) for i in range(self.rows)]
        if self.column_names is None:
            self.column_names = [str(i) for i in range(self.columns)]
        self.row_names = [self.row_names[i] for i in rows]
        self.column_names = [self.column_names[i] for i in columns]
        self.values = np.ascontiguousarray(self.values[np.ix_(rows, columns)])
        self.present = np.ascontiguousarray(self.present[np.ix_(rows, columns)])

    def data_rows(self):
        """Address of the row-pointer array of the values."""
        return row_pointers(self.values, self._keep)

    def mask_rows(self):
        """Address of the row-pointer array of the presence mask."""
        return row_pointers(self.present, self._keep)

    def adjusted(self):
        """The values as the library saw them: NaN where missing."""
        out = self.values.copy()
        out[self.present == 0] = np.nan
        return out


def row_pointers(array, keep):
    """Address of an array of row pointers into the C-ordered 2-D `array`.

    The pointer array is appended to `keep`, which the caller holds for as
    long as the address is in use.
    """
    rows = array.shape[0]
    stride = array.strides[0] if rows else 0
    base = array.ctypes.data
    if rows > 1 and stride != 0:
        # One array, no temporaries: the pointers of large matrices are
        # taken on every call of the chunked analyses.
        pointers = np.arange(base, base + stride * rows, stride, dtype=np.uint64)
    else:
        pointers = np.full(max(rows, 1), base, dtype=np.uint64)
    keep.append((array, pointers))
    return pointers.ctypes.data


def address(array):
    """Address of a contiguous numpy array."""
    return array.ctypes.data


def feature_weights(weights, count):
    """A private float64 copy of the feature weights (ones by default)."""
    if weights is None:
        return np.ones(max(count, 1), dtype=np.float64)
    try:
        out = np.array(weights, dtype=np.float64, copy=True).ravel()
    except (TypeError, ValueError):
        raise ValueError("weights must be numbers, one per feature") from None
    if out.size != count:
        raise ValueError(f"weights has {out.size} entries; there are {count} features")
    _checks.feature_weights(out)
    return np.ascontiguousarray(out)


def adjustment(log2=False, center_rows=None, center_columns=None,
               normalize_rows=False, normalize_columns=False):
    """The two adjustment records for the keyword options."""
    def centre(value, what):
        if value is None or value is False:
            return 0, 0
        if value in ("mean", True):
            return 1, 0
        if value == "median":
            return 0, 1
        raise ValueError(f"{what} must be None, 'mean' or 'median', not {value!r}")

    row = AdjustOptions(1 if log2 else 0, *centre(center_rows, "center_rows"),
                        1 if normalize_rows else 0)
    column = AdjustOptions(0, *centre(center_columns, "center_columns"),
                           1 if normalize_columns else 0)
    return ctypes.byref(row), ctypes.byref(column), (row, column)


def _given_distances(distances):
    """The host's distances as float64, checked for shape: a condensed vector
    of N (N - 1) / 2 entries or a square symmetric matrix; with N."""
    try:
        given = np.asarray(distances, dtype=np.float64)
    except (TypeError, ValueError):
        raise ValueError("distances must be numbers") from None
    if given.ndim == 1:
        n = int(round((1 + np.sqrt(1 + 8 * given.size)) / 2))
        if n * (n - 1) // 2 != given.size:
            raise ValueError(f"a condensed distance vector has N (N - 1) / 2 entries; "
                             f"{given.size} is not such a number")
    elif given.ndim == 2:
        if given.shape[0] != given.shape[1]:
            raise ValueError(f"a square distance matrix is N x N, not {given.shape}")
        n = given.shape[0]
        if not all(np.array_equal(given[i, :i], given[:i, i], equal_nan=True)
                   for i in range(1, n)):
            raise ValueError("the distance matrix is not symmetric")
    else:
        raise ValueError("distances must be a square matrix or a condensed vector")
    if n > _INT_MAX:
        raise ValueError(f"{n} items are more than the library takes")
    return given, n


class Distances:
    """A host distance matrix as the library's ragged lower triangle.

    Accepts a square symmetric N x N matrix (the diagonal is ignored) or a
    condensed vector of N (N - 1) / 2 distances in scipy's order.
    """

    def __init__(self, distances):
        given, n = _given_distances(distances)
        flat = condensed_to_ragged(given, n) if given.ndim == 1 else lower_rows(given)
        _checks.distances(flat, triangle_starts(n))
        self.item_count = n
        self.flat = flat
        self.pointers = triangle_rows(flat, n)
        self.square = None

    def rows(self):
        """Address of the ragged row-pointer array."""
        return self.pointers.ctypes.data


class CondensedDistances:
    """A host distance matrix as scipy's condensed vector, for the exports
    that only read it (const): a float64 condensed vector is passed as it
    is, a square symmetric matrix (the diagonal ignored) is condensed once.
    """

    def __init__(self, distances):
        given, n = _given_distances(distances)
        flat = np.ascontiguousarray(given) if given.ndim == 1 else square_to_condensed(given)
        _checks.distances(flat, condensed_starts(n), condensed=True)
        self.item_count = n
        self.flat = flat

    def address(self):
        """Address of the first distance."""
        return self.flat.ctypes.data


def condensed_starts(n):
    """Where row i of scipy's condensed order (the pairs (i, j > i))
    starts: i n - i (i + 1) / 2."""
    rows = np.arange(max(n - 1, 1), dtype=np.int64)
    return rows * n - rows * (rows + 1) // 2


def square_to_condensed(square):
    """scipy's condensed order of a square matrix, row by row of its upper
    triangle (no index arrays)."""
    n = square.shape[0]
    flat = np.empty(n * (n - 1) // 2)
    start = 0
    for i in range(n - 1):
        flat[start:start + n - 1 - i] = square[i, i + 1:]
        start += n - 1 - i
    return flat


def triangle_starts(n):
    """Where row i of a lower triangle stored row by row starts: i (i - 1) / 2."""
    starts = np.arange(n, dtype=np.int64)
    return starts * (starts - 1) // 2


def triangle_rows(flat, n):
    """The library's ragged row pointers into the triangle `flat` (kept
    alive by the caller)."""
    return flat.ctypes.data + 8 * triangle_starts(n).astype(np.uint64)


_SQUARE_BAND = 128  # rows per band: a band's transpose stays in cache


def condensed_to_square(condensed, n):
    """Square symmetric matrix, zero diagonal, from scipy's condensed order.

    The upper triangle is copied row by row; the lower one is then filled
    a band of columns at a time from the transposed band of rows, so that
    every write runs along a row (a column-by-column mirror writes one
    double per cache line and took most of the call's time on many
    threads)."""
    square = np.empty((n, n))
    start = 0
    for i in range(n):
        square[i, i] = 0.0
        square[i, i + 1:] = condensed[start:start + n - 1 - i]
        start += n - 1 - i
    for first in range(0, n, _SQUARE_BAND):
        last = min(first + _SQUARE_BAND, n)
        # Rows below the band, then the band's own lower triangle.
        square[last:, first:last] = square[first:last, last:].T
        for i in range(first + 1, last):
            square[i, first:i] = square[first:i, i]
    return square


def condensed_to_ragged(condensed, n):
    """The lower triangle, row by row, from scipy's condensed order: row i
    holds the pairs (j, i), j < i, at j n - j (j + 1) / 2 + i - j - 1."""
    j = np.arange(n, dtype=np.int64)
    pair_of_j = j * n - j * (j + 1) // 2 - j - 1  # (j, i) is at pair_of_j[j] + i
    flat = np.empty(n * (n - 1) // 2)
    start = 0
    for i in range(1, n):
        flat[start:start + i] = condensed[pair_of_j[:i] + i]
        start += i
    return flat


def lower_rows(square):
    """The lower triangle of a square matrix, row by row: (1,0), (2,0),
    (2,1), ..."""
    n = square.shape[0]
    flat = np.empty(n * (n - 1) // 2)
    start = 0
    for i in range(1, n):
        flat[start:start + i] = square[i, :i]
        start += i
    return flat
