"""lacuna: clustering, self-organising maps and principal components for a
numeric data matrix with missing values.

A pure-Python interface over ctypes to the shared library ``liblacuna``.
NaN marks a missing value; the caller's arrays are never modified.

Functions
---------
distance_matrix, cluster_distance, item_weights, adjust
kcluster, kmedoids, kmedoids_from_distances, centroids, medoids
assign, distances_to (new items against centroids)
tree, tree_from_distances (giving a :class:`Tree`), optimal_leaf_ordering
som, pca
silhouette, silhouette_from_distances, calinski_harabasz, davies_bouldin,
cophenetic_correlation (validity indices)

Distance measures, as codes or names (see ``help(lacuna.metrics)``):
'E' euclidean, 'q' sqeuclidean, 'B' cityblock (scipy's, with R dist's rule
for missing values), 'e' mean-squared (the weighted mean of squared
differences, no root), 'b' mean-absolute, 'c' pearson, 'a' abs-pearson,
'u' uncentered, 'x' abs-uncentered, 's' spearman, 'k' kendall.
"""
import os as _os
import sys as _sys


def _running_as_command():
    """Whether the package is being imported to run its command line."""
    first = _sys.argv[0] if _sys.argv else ""
    return first == "-m" or _os.path.basename(first) == "lacuna"


try:
    import numpy as _numpy  # noqa: F401
except ImportError:
    _message = (f"lacuna needs numpy, which {_sys.executable} does not have; use an "
                "interpreter that has it (Debian: /usr/bin/python3 with python3-numpy)")
    if _running_as_command():
        _sys.stderr.write(_message + "\n")
        raise SystemExit(1) from None
    raise ImportError(_message) from None

try:
    from ._library import LIBRARY_PATH
except ImportError as _error:
    if _running_as_command():
        _sys.stderr.write(f"{_error}\n")
        raise SystemExit(1) from None
    raise

from . import _codes as metrics
from ._checks import EmptyDropped
from ._library import version as _version
from ._session import available_cores, get_random_state, seed_to_state, set_random_state
from .assignment import assign, distances_to
from .distances import adjust, cluster_distance, distance_matrix, item_weights
from .partition import (Centroids, KClusterResult, KMedoidsResult, Medoids, centroids,
                        kcluster, kmedoids, kmedoids_from_distances, medoids)
from .pca import PCAResult, pca
from .som import SOMResult, som
from .tree import Tree, optimal_leaf_ordering, tree, tree_from_distances
from .validity import (Silhouette, calinski_harabasz, cophenetic_correlation, davies_bouldin,
                       silhouette, silhouette_from_distances)

__version__ = "1.2.0"


def library_version():
    """The loaded library's version as (major, minor, patch)."""
    return _version()


__all__ = [
    "LIBRARY_PATH", "library_version", "available_cores", "set_random_state",
    "get_random_state", "seed_to_state", "adjust", "distance_matrix", "cluster_distance",
    "item_weights", "assign", "distances_to", "kcluster", "kmedoids",
    "kmedoids_from_distances", "centroids", "medoids", "tree", "tree_from_distances",
    "optimal_leaf_ordering", "som", "pca", "Tree", "KClusterResult",
    "KMedoidsResult", "Centroids", "Medoids", "SOMResult", "PCAResult", "metrics",
    "silhouette", "silhouette_from_distances", "calinski_harabasz", "davies_bouldin",
    "cophenetic_correlation", "Silhouette",
    "EmptyDropped",
]
