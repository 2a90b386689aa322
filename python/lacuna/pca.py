"""Principal component analysis through the library's SVD."""
import numpy as np

from . import _arrays, _library
from ._results import Result
from ._session import session


class PCAResult(Result):
    """Outcome of :func:`pca`.

    Attributes
    ----------
    scores : ndarray (rows, K), the coordinates of each row on each component
    components : ndarray (K, columns), unit vectors, the largest first
    singular_values : ndarray (K,), largest first
    explained_variance : ndarray (K,), singular_values**2 / (rows - 1)
    explained_variance_ratio : ndarray (K,), each component's share of the total
    mean : ndarray (columns,), the column means taken off (zeros without centring)
    scale : ndarray (columns,), the divisors of the columns (ones without scaling)
    names, feature_names : list of str
    """

    _fields = ("scores", "components", "singular_values", "explained_variance",
               "explained_variance_ratio", "mean", "scale", "names", "feature_names")


def pca(data, *, center=True, scale=False, n_threads=None):
    """Principal components of a complete matrix.

    Parameters
    ----------
    data : array_like, shape (rows, columns)
        A numpy array, list of lists or pandas DataFrame. Every value must be
        present and finite: the decomposition takes complete data.
    center : bool, default True
        Subtract each column's mean first (the library itself does not).
    scale : bool, default False
        Divide each column by its standard deviation (after centring), so
        that every feature counts alike; a constant column is left as it is.
    n_threads : int, optional
        Threads the library may use (default: the cores available).

    Returns
    -------
    PCAResult
        With K = min(rows, columns): scores @ components reproduces the
        data as decomposed: (data - mean) / scale.

    Raises
    ------
    ValueError
        A missing or infinite value, or an empty matrix.
    RuntimeError
        The decomposition did not converge.
    MemoryError
        The library ran out of memory.
    """
    matrix = _arrays.Matrix(data, complete=True)
    rows, columns = matrix.rows, matrix.columns
    if rows == 0 or columns == 0:
        raise ValueError(f"PCA needs a non-empty matrix, not {rows} x {columns}")
    values = matrix.values
    finite = np.isfinite(values)
    if not finite.all():
        bad = np.argwhere(~finite)
        r, c = (int(i) for i in bad[0])
        what = "missing" if np.isnan(values[r, c]) else f"{values[r, c]}"
        raise ValueError(f"PCA needs complete, finite data: the value at row {r}"
                         f"{_named(matrix.row_names, r)}, column {c}"
                         f"{_named(matrix.column_names, c)} is {what}"
                         + (f" ({len(bad)} such values)" if len(bad) > 1 else ""))
    del finite
    if center:
        mean = values.mean(axis=0)
        values -= mean
    else:
        mean = np.zeros(columns)
    if scale:
        spread = values.std(axis=0, ddof=1) if rows > 1 else np.ones(columns)
        spread[~(spread > 0)] = 1.0
        values /= spread
    else:
        spread = np.ones(columns)
    k = min(rows, columns)
    square = np.zeros((k, k))
    singular = np.zeros(k)
    keep = []
    with session(n_threads=n_threads):
        status = _library.export("CLibPca")(
            rows, columns, _arrays.row_pointers(values, keep),
            _arrays.row_pointers(square, keep), _arrays.address(singular))
    if status == -1:
        raise MemoryError("the library ran out of memory for PCA")
    if status != 0:
        raise RuntimeError(f"the singular value decomposition did not converge (status {status}); "
                           "values beyond about 1e154 in magnitude overflow it")
    if rows >= columns:
        scores, components = values, square
    else:
        scores, components = square, values
    squares = singular * singular
    total = squares.sum()
    return PCAResult(
        scores=scores, components=components, singular_values=singular,
        explained_variance=squares / (rows - 1) if rows > 1 else np.full(k, np.nan),
        explained_variance_ratio=squares / total if total > 0 else np.zeros(k),
        mean=mean, scale=spread,
        names=matrix.row_names or [str(i) for i in range(rows)],
        feature_names=matrix.column_names or [str(i) for i in range(columns)])


def _named(names, index):
    return f" ({names[index]!r})" if names is not None else ""
