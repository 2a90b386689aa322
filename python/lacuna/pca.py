"""Principal component analysis through the library's SVD."""
import ctypes
import warnings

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
    completed : ndarray (rows, columns), the data with its missing values
        filled (``missing="iterative"`` only; None otherwise)
    n_iter : int, decompositions the imputation made (``missing="iterative"``
        only; None otherwise)
    converged : bool, whether the filled values settled within ``max_iter``
        (``missing="iterative"`` only; None otherwise)

    K is ``n_components`` when given, else min(rows, columns).
    """

    _fields = ("scores", "components", "singular_values", "explained_variance",
               "explained_variance_ratio", "mean", "scale", "names", "feature_names",
               "completed", "n_iter", "converged")


def pca(data, *, n_components=None, center=True, scale=False, missing="error",
        regularized=True, tol=1e-6, max_iter=1000, n_threads=None):
    """Principal components, of complete data or of data with missing values.

    Parameters
    ----------
    data : array_like, shape (rows, columns)
        A numpy array, masked array, list of lists or pandas DataFrame. NaN
        (or a masked entry) is a missing value, which needs
        ``missing="iterative"``; infinite values are refused.
    n_components : int, optional
        Components to return, 1 .. min(rows, columns). Default: all of them
        on complete data; with ``missing="iterative"`` 2 (missMDA
        ``imputePCA``'s default). With missing values it is also the rank
        of the fit that fills them: too many components fit noise, too few
        miss structure (missMDA's ``estim_ncpPCA`` picks it by
        cross-validation).
    center : bool, default True
        Subtract each column's mean first (the library itself does not; with
        missing values the means are those of the filled matrix, taken
        afresh in every iteration).
    scale : bool, default False
        Divide each column by its standard deviation (after centring), so
        that every feature counts alike; a constant column is left as it is.
        With missing values, the standard deviation of the present values.
    missing : {"error", "iterative"}, default "error"
        "error" refuses missing values, saying where the first one is.
        "iterative" fills them by iterative PCA: start from the column
        means, then decompose, refill every hole from the leading
        ``n_components`` components, and repeat until the filled values
        settle. scikit-learn's PCA refuses missing values; R's
        ``missMDA::imputePCA`` does the same iteration.
    regularized : bool, default True
        With ``missing="iterative"``: shrink the singular values of the fit
        (regularised iterative PCA, Josse & Husson 2012, missMDA's default
        "Regularized"), which keeps noise out of the filled values; False is
        the plain EM iteration (missMDA's "EM").
    tol : float, default 1e-6
        With ``missing="iterative"``: stop when the sum of squared changes of
        the filled values is at most ``tol`` times the centred matrix's sum
        of squares (missMDA's threshold is also 1e-6).
    max_iter : int, default 1000
        With ``missing="iterative"``: the most decompositions to make
        (missMDA's default too); 1 gives the decomposition of the
        mean-filled matrix.
    n_threads : int, optional
        Threads the library may use (default: the cores available).

    Returns
    -------
    PCAResult
        scores @ components reproduces the data as decomposed,
        (data - mean) / scale (with all K components; with missing values,
        the completed data).

    Raises
    ------
    ValueError
        A missing value without ``missing="iterative"``, an infinite value,
        an empty matrix, a column with no present value, or an impossible
        argument.
    RuntimeError
        The decomposition did not converge.
    MemoryError
        The library ran out of memory.
    """
    if missing not in ("error", "iterative"):
        raise ValueError(f'missing must be "error" or "iterative", not {missing!r}')
    if missing == "iterative":
        return _iterative_pca(data, n_components, center, scale, regularized, tol, max_iter,
                              n_threads)
    matrix = _arrays.Matrix(data, complete=True)
    rows, columns = matrix.rows, matrix.columns
    if rows == 0 or columns == 0:
        raise ValueError(f"PCA needs a non-empty matrix, not {rows} x {columns}")
    k = _component_count(n_components, rows, columns, min(rows, columns))
    values = matrix.values
    finite = np.isfinite(values)
    if not finite.all():
        bad = np.argwhere(~finite)
        r, c = (int(i) for i in bad[0])
        what = "missing" if np.isnan(values[r, c]) else f"{values[r, c]}"
        raise ValueError(f"PCA needs complete, finite data: the value at row {r}"
                         f"{_named(matrix.row_names, r)}, column {c}"
                         f"{_named(matrix.column_names, c)} is {what}"
                         + (f" ({len(bad)} such values)" if len(bad) > 1 else "")
                         + ('; missing="iterative" fills missing values by iterative PCA'
                            if np.isnan(values).any() else ""))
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
    rank = min(rows, columns)
    square = np.zeros((rank, rank))
    singular = np.zeros(rank)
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
        scores=scores[:, :k], components=components[:k], singular_values=singular[:k],
        explained_variance=(squares / (rows - 1) if rows > 1 else np.full(rank, np.nan))[:k],
        explained_variance_ratio=(squares / total if total > 0 else np.zeros(rank))[:k],
        mean=mean, scale=spread,
        names=matrix.row_names or [str(i) for i in range(rows)],
        feature_names=matrix.column_names or [str(i) for i in range(columns)])


def _component_count(n_components, rows, columns, default):
    rank = min(rows, columns)
    if n_components is None:
        return min(default, rank)
    if isinstance(n_components, bool) or not isinstance(n_components, (int, np.integer)):
        raise ValueError(f"n_components must be an int, not {n_components!r}")
    if not 1 <= n_components <= rank:
        raise ValueError(f"n_components must lie in 1 .. {rank} (min(rows, columns) of a "
                         f"{rows} x {columns} matrix), not {n_components}")
    return int(n_components)


def _iterative_pca(data, n_components, center, scale, regularized, tol, max_iter, n_threads):
    matrix = _arrays.Matrix(data)
    rows, columns = matrix.rows, matrix.columns
    if rows == 0 or columns == 0:
        raise ValueError(f"PCA needs a non-empty matrix, not {rows} x {columns}")
    k = _component_count(n_components, rows, columns, 2)
    if isinstance(max_iter, bool) or not isinstance(max_iter, (int, np.integer)) \
            or not 1 <= max_iter <= 2**31 - 1:
        raise ValueError(f"max_iter must be an int of at least 1, not {max_iter!r}")
    try:
        tol = float(tol)
    except (TypeError, ValueError):
        raise ValueError(f"tol must be a number, not {tol!r}") from None
    if not tol >= 0:
        raise ValueError(f"tol must be at least 0, not {tol!r}")
    values, present = matrix.values, matrix.present.astype(bool)
    bad = np.argwhere(present & ~np.isfinite(values))
    if bad.size:
        r, c = (int(i) for i in bad[0])
        raise ValueError(f"PCA needs finite values: the value at row {r}"
                         f"{_named(matrix.row_names, r)}, column {c}"
                         f"{_named(matrix.column_names, c)} is {values[r, c]}")
    counts = present.sum(axis=0)
    if (counts == 0).any():
        c = int(np.argmax(counts == 0))
        raise ValueError(f"column {c}{_named(matrix.column_names, c)} has no present value; "
                         "remove it: there is nothing to fill it from")
    original = values.copy() if scale else values
    if scale:
        spread = np.ones(columns)
        for c in range(columns):
            if counts[c] > 1:
                spread[c] = values[present[:, c], c].std(ddof=1)
        spread[~(spread > 0)] = 1.0
        values /= spread
    else:
        spread = np.ones(columns)
    scores = np.zeros((rows, k))
    components = np.zeros((k, columns))
    singular = np.zeros(k)
    variance = np.zeros(k)
    means = np.zeros(columns)
    completed = np.zeros((rows, columns))
    iterations = ctypes.c_int(0)
    keep = []
    with session(n_threads=n_threads):
        status = _library.export("CLibIterativePca")(
            rows, columns, matrix.data_rows(), matrix.mask_rows(), k,
            b"r" if regularized else b"e", 1 if center else 0, tol, int(max_iter),
            _arrays.row_pointers(scores, keep), _arrays.row_pointers(components, keep),
            _arrays.address(singular), _arrays.address(variance), _arrays.address(means),
            _arrays.row_pointers(completed, keep), ctypes.byref(iterations))
    if status == -1:
        raise MemoryError("the library ran out of memory for PCA")
    if status == -3:
        raise RuntimeError("the singular value decomposition did not converge; values beyond "
                           "about 1e154 in magnitude overflow it")
    if status not in (0, 1):
        raise RuntimeError(f"the library refused the iterative PCA (status {status})")
    if status == 0:
        warnings.warn(f"the filled values did not settle within max_iter={max_iter} "
                      f"decompositions (tol={tol}); raise max_iter or tol", RuntimeWarning,
                      stacklevel=2)
    divisor = rows - 1 if rows > 1 else 1
    total = ((completed - means) ** 2).sum() / divisor
    if rows == 1:
        variance = np.full(k, np.nan)
    if scale:
        completed *= spread
        completed[present] = original[present]
    return PCAResult(
        scores=scores, components=components, singular_values=singular,
        explained_variance=variance,
        explained_variance_ratio=(variance / total if total > 0 else np.zeros(k)),
        mean=means * spread, scale=spread,
        names=matrix.row_names or [str(i) for i in range(rows)],
        feature_names=matrix.column_names or [str(i) for i in range(columns)],
        completed=completed, n_iter=int(iterations.value),
        converged=status == 1)


def _named(names, index):
    return f" ({names[index]!r})" if names is not None else ""
