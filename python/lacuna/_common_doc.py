"""Shared docstring pieces, substituted into the analyses' docstrings."""
from ._common import ADJUST_DOC, EMPTY_DOC, INPUT_DOC

METRIC_DOC = """    metric : str, default 'e'
        The distance measure, as a code or a name: 'e' mean-squared
        (weighted MEAN of squared differences, no square root), 'b'
        mean-absolute (weighted mean of absolute differences), 'c' pearson
        (1 - r), 'a' abs-pearson, 'u' uncentered (1 - cosine),
        'x' abs-uncentered, 's' spearman, 'k' kendall. See
        ``help(lacuna.metrics)``. Items with no present feature in common are
        at distance 0. scipy's 'euclidean', 'sqeuclidean' and 'cityblock'
        are not available here yet (see :func:`distance_matrix`)."""

PEER_METRIC_DOC = """    metric : str, default 'euclidean'
        The distance measure, as a code or a name: 'E' euclidean, 'q'
        sqeuclidean, 'B' cityblock (also manhattan) as scipy computes them
        on complete data; with missing values the sum over the shared
        features times F / shared (R's dist, scikit-learn's
        nan_euclidean_distances; W / Wshared, the total and the shared
        feature weight, with weights). The library's own: 'e' mean-squared
        (weighted MEAN of squared differences), 'b' mean-absolute, 'c'
        pearson (1 - r), 'a' abs-pearson, 'u' uncentered (1 - cosine),
        'x' abs-uncentered, 's' spearman, 'k' kendall. See
        ``help(lacuna.metrics)``. Items with no present feature in common
        are at distance 0 (R gives NA). scipy's default is 'euclidean'."""

WEIGHTS_DOC = """    weights : array_like, optional
        One weight per feature (default all 1); 's' and 'k' ignore them."""

THREADS_DOC = """    n_threads : int, optional
        Threads the library may use (default: the cores available to the
        process); results are the same bits for any count."""

SEED_DOC = """    random_state : int or None
        Seed of the library's generator; the same seed gives the same result.
        None continues the process's stream (seeded from the clock)."""


def fill(function):
    """Substitute the shared pieces into `function`'s docstring."""
    function.__doc__ = function.__doc__.format(
        input=INPUT_DOC, adjust=ADJUST_DOC, metric=METRIC_DOC, peer_metric=PEER_METRIC_DOC,
        weights=WEIGHTS_DOC, threads=THREADS_DOC, seed=SEED_DOC, empty=EMPTY_DOC)
    return function
