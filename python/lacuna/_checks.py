"""The checks the package makes on its input before the library sees it.

The library's exports take what they are given (an infinite value, an
item with no present value, a negative weight) and return something for
it; these checks turn such input into a ValueError that says what to fix.
"""
import warnings

import numpy as np

INT_MAX = 2**31 - 1


class EmptyDropped(UserWarning):
    """Items or features with no present value were left out (drop_empty=True)."""


def _where(names, index):
    return f" ({names[index]!r})" if names is not None else ""


def refuse_infinite(values, present, row_names, column_names):
    """A present value that is +-inf is an error naming its row and column
    (NaN is a missing value, not an error)."""
    with np.errstate(invalid="ignore"):
        bad = present & np.isinf(values)
    if not bad.any():
        return
    where = np.argwhere(bad)
    r, c = (int(i) for i in where[0])
    more = f" ({len(where)} such values)" if len(where) > 1 else ""
    raise ValueError(f"the value at row {r}{_where(row_names, r)}, column {c}"
                     f"{_where(column_names, c)} is {values[r, c]}{more}; only finite "
                     f"values are taken (NaN, or mask=False, marks a missing one)")


def empty_lines(present, log2=False, values=None):
    """Indices of the rows and of the columns with no present value; with
    log2, values <= 0 count as missing, as the logarithm makes them."""
    if log2:
        with np.errstate(invalid="ignore"):
            present = present & (values > 0)
    return np.flatnonzero(~present.any(axis=1)), np.flatnonzero(~present.any(axis=0))


def describe(indices, names, what):
    shown = ", ".join(f"{i}{_where(names, i)}" for i in indices[:5])
    more = f" and {len(indices) - 5} more" if len(indices) > 5 else ""
    return f"{what}{'s' if len(indices) > 1 else ''} {shown}{more}"


def refuse_or_drop_empty(matrix, drop, log2=False):
    """Refuse rows or columns of `matrix` (an _arrays.Matrix) with no present
    value, or with `drop` leave them out and warn which; returns the kept
    (row indices, column indices), or None when nothing was left out."""
    rows, columns = empty_lines(matrix.present.astype(bool), log2, matrix.values)
    if not rows.size and not columns.size:
        return None
    after = " after log2" if log2 else ""
    if not drop:
        axis, index, names = (("row", rows[0], matrix.row_names) if rows.size
                              else ("column", columns[0], matrix.column_names))
        count = rows.size + columns.size
        more = f" ({count - 1} more rows or columns have none)" if count > 1 else ""
        raise ValueError(f"{axis} {index}{_where(names, index)} has no present value"
                         f"{after}{more}: it would be at distance 0 from everything; "
                         "remove it, or pass drop_empty=True to leave such rows and "
                         "columns out")
    if rows.size == matrix.rows or columns.size == matrix.columns:
        raise ValueError(f"the data has no present value{after}")
    parts = [describe(rows, matrix.row_names, "row") if rows.size else "",
             describe(columns, matrix.column_names, "column") if columns.size else ""]
    warnings.warn("left out, having no present value" + after + ": "
                  + " and ".join(p for p in parts if p), EmptyDropped, stacklevel=4)
    return (np.setdiff1d(np.arange(matrix.rows), rows),
            np.setdiff1d(np.arange(matrix.columns), columns))


def feature_weights(out):
    """Weights must be finite, >= 0 and not all 0."""
    bad = np.flatnonzero(~(np.isfinite(out) & (out >= 0)))
    if bad.size:
        raise ValueError(f"weights[{bad[0]}] is {out[bad[0]]}: feature weights must be "
                         "finite numbers >= 0")
    if out.size and not out.any():
        raise ValueError("the weights are all 0: at least one feature must count")


def count(value, what, lowest=1):
    """A whole number in lowest .. the library's int range."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise ValueError(f"{what} must be an int, not {value!r}")
    value = value.__index__()
    if value < lowest:
        raise ValueError(f"{what} must be at least {lowest}, not {value}")
    if value > INT_MAX:
        raise ValueError(f"{what} = {value} is more than the library takes ({INT_MAX})")
    return value


def positive_number(value, what):
    """A finite number > 0."""
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{what} must be a number, not {value!r}") from None
    if not (np.isfinite(number) and number > 0):
        raise ValueError(f"{what} must be a finite number > 0, not {value!r}")
    return number


def finite_number(value, what):
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{what} must be a number, not {value!r}") from None
    if not np.isfinite(number):
        raise ValueError(f"{what} must be a finite number, not {value!r}")
    return number


def distances(flat, starts, condensed=False):
    """The lower triangle, row by row (row i starting at starts[i]; with
    `condensed`, scipy's order, row i holding the pairs (i, j > i)): every
    distance finite and >= 0, but for rounding residue: the library's own
    correlation distances (1 - r) come out a few ulps below 0 for nearly
    collinear items, and are taken as they are."""
    # Two reductions without temporaries settle the common case: with no
    # NaN or infinity (min and max propagate NaN), the least entry decides.
    if flat.size:
        least, most = float(np.min(flat)), float(np.max(flat))
        if np.isfinite(least) and np.isfinite(most) and \
                least >= -1e-12 * max(1.0, most, -least):
            return
    with np.errstate(invalid="ignore"):
        finite = flat[np.isfinite(flat)]
        scale = max(1.0, float(np.max(np.abs(finite)))) if finite.size else 1.0
        bad = np.flatnonzero(~(flat >= -1e-12 * scale) | np.isinf(flat))
    if not bad.size:
        return
    k = int(bad[0])
    i = int(np.searchsorted(starts, k, side="right")) - 1
    j = k - int(starts[i])
    if condensed:
        i, j = i + 1 + j, i
    value = flat[k]
    what = "NaN (missing); every distance must be given" if np.isnan(value) else \
        f"{value}; distances must be finite and >= 0"
    more = f" ({bad.size} such distances)" if bad.size > 1 else ""
    raise ValueError(f"the distance between items {j} and {i} is {what}{more}")
