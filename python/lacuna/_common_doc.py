"""Shared docstring pieces, substituted into the analyses' docstrings."""
from ._common import ADJUST_DOC, EMPTY_DOC, INPUT_DOC

METRIC_DOC = """    metric : str, default 'e'
        The distance measure, as a code or a name: 'e' sqeuclidean (weighted
        MEAN of squared differences, no square root), 'b' cityblock (weighted
        mean of absolute differences), 'c' pearson (1 - r), 'a' abs-pearson,
        'u' uncentered (1 - cosine), 'x' abs-uncentered, 's' spearman,
        'k' kendall. See ``help(lacuna.metrics)``. Items with no present
        feature in common are at distance 0."""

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
        input=INPUT_DOC, adjust=ADJUST_DOC, metric=METRIC_DOC, weights=WEIGHTS_DOC,
        threads=THREADS_DOC, seed=SEED_DOC, empty=EMPTY_DOC)
    return function
