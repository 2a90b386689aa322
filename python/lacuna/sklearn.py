"""scikit-learn estimators over lacuna's analyses.

``KMeans``, ``KMedoids``, ``HierarchicalClustering``, ``SOM`` and ``PCA``
follow scikit-learn's estimator interface (``fit``, ``predict``,
``fit_predict``, ``transform`` where they have a meaning, ``get_params`` /
``set_params``), so they work in a ``Pipeline`` and ``GridSearchCV``.
Unlike scikit-learn's own estimators they take NaN as a missing value
(the ``allow_nan`` tag); infinite values are refused.

Parameters carry scikit-learn's names where it has them (``n_clusters``,
``n_components``, ``n_init``, ``random_state``, ``metric``) and fitted
attributes its names and meanings (``labels_``, ``cluster_centers_``,
``inertia_``, ``components_``, ``explained_variance_``).

This is the only module of the package that imports scikit-learn.
"""
import numpy as np
from sklearn.base import BaseEstimator, ClusterMixin, TransformerMixin
from sklearn.utils import check_random_state
from sklearn.utils.validation import check_is_fitted

import lacuna

__all__ = ["KMeans", "KMedoids", "HierarchicalClustering", "SOM", "PCA"]

_SEED_LIMIT = 2**31 - 1


def _seed(random_state):
    """An int seed for the library from scikit-learn's random_state forms."""
    if random_state is None:
        return None
    return int(check_random_state(random_state).randint(1, _SEED_LIMIT))


def _library_metric(metric):
    """The measure the library runs for `metric`: scipy's sqeuclidean is W
    times the mean of squares ('e', W the total feature weight) for every
    pair, with or without missing values, so both give the same nearest
    centres, and the mean takes the library's pruned searches."""
    if isinstance(metric, str) and metric.strip().lower() in ("sqeuclidean", "q"):
        return "e"
    return metric


def _check_samples(estimator, X, needed, what):
    if X.shape[0] < needed:
        raise ValueError(f"{type(estimator).__name__} needs at least {needed} samples for "
                         f"{what}; got n_samples={X.shape[0]}")


def _validated(estimator, X, reset):
    X = estimator._validate_data(X, reset=reset, dtype=np.float64,
                                 force_all_finite="allow-nan")
    if X.shape[1] == 0:
        raise ValueError("0 feature(s) (shape=(%d, 0)) while a minimum of 1 is required."
                         % X.shape[0])
    empty = np.isnan(X).all(axis=1)
    if empty.any():
        raise ValueError(f"sample {int(np.argmax(empty))} has no present value (all NaN); "
                         "drop such samples first")
    return X


def _squared_total(X, labels, centers):
    """Sum over the samples of the squared Euclidean distance to the centre
    of their cluster, over the features present in each sample."""
    difference = X - centers[labels]
    return float(np.nansum(difference * difference))


class _LacunaEstimator:
    """What the estimators share: NaN taken as missing, and the nearest of
    the fitted centres (cluster_centers_) for predict and transform."""

    def _more_tags(self):
        return {"allow_nan": True}

    def _nearest_centres(self, X, metric):
        """The nearest of cluster_centers_ (its row) of each sample of X."""
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        labels, _ = lacuna.assign(X, self.cluster_centers_, metric=metric)
        return np.asarray(labels, dtype=np.int64)

    def _centre_distances(self, X):
        """Distances of each sample of X to each row of cluster_centers_."""
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        return lacuna.distances_to(X, self.cluster_centers_, metric=self.metric)


class KMeans(_LacunaEstimator, ClusterMixin, TransformerMixin, BaseEstimator):
    """k-means (or k-medians) clustering, with missing values.

    Parameters
    ----------
    n_clusters : int, default 8
    init : {'k-means++', 'assignment'} or array (n_clusters, n_features), default 'k-means++'
        'k-means++' is scikit-learn's default start (greedy D² sampling);
        'assignment' starts from a random assignment of the samples;
        an array gives the first centroids (NaN marks a missing value).
    n_init : int, default 10
        Starts; the best total is kept (scikit-learn's default is 'auto').
    method : {'mean', 'median'}, default 'mean'
        Mean centroids (k-means) or median centroids (k-medians).
    metric : str, default 'sqeuclidean'
        Any of lacuna's measures; the default is what k-means minimises.
    random_state : int, RandomState or None
    n_threads : int, optional

    Attributes
    ----------
    labels_, cluster_centers_, inertia_ (the sum of squared Euclidean
    distances of the samples to their centre, over their present features:
    scikit-learn's ``inertia_`` on complete data), n_features_in_.
    """

    def __init__(self, n_clusters=8, *, init="k-means++", n_init=10, method="mean",
                 metric="sqeuclidean", random_state=None, n_threads=None):
        self.n_clusters = n_clusters
        self.init = init
        self.n_init = n_init
        self.method = method
        self.metric = metric
        self.random_state = random_state
        self.n_threads = n_threads

    def fit(self, X, y=None):
        X = _validated(self, X, reset=True)
        _check_samples(self, X, self.n_clusters, f"n_clusters={self.n_clusters}")
        init = self.init
        if not isinstance(init, str):
            init = np.asarray(init, dtype=np.float64)
        result = lacuna.kcluster(X, self.n_clusters, init=init, passes=self.n_init,
                                 method=self.method, metric=_library_metric(self.metric),
                                 random_state=_seed(self.random_state),
                                 n_threads=self.n_threads)
        self.labels_ = np.asarray(result.labels, dtype=np.int64)
        self.cluster_centers_ = np.asarray(result.centroids, dtype=np.float64)
        self.inertia_ = _squared_total(X, self.labels_, self.cluster_centers_)
        self.found_ = result.found
        return self

    def predict(self, X):
        """The nearest centre of each sample under ``metric``."""
        return self._nearest_centres(X, _library_metric(self.metric))

    def transform(self, X):
        """Distances of each sample to each centre under ``metric``."""
        return self._centre_distances(X)

    def score(self, X, y=None):
        """Minus the squared total of X to its nearest centres (higher is better)."""
        labels = self.predict(X)
        X = _validated(self, X, reset=False)
        return -_squared_total(X, labels, self.cluster_centers_)


class KMedoids(_LacunaEstimator, ClusterMixin, TransformerMixin, BaseEstimator):
    """k-medoids clustering, with missing values.

    Parameters
    ----------
    n_clusters : int, default 8
    metric : str, default 'euclidean'
    init : {'build', 'random'}, default 'build'
        'build' is PAM's BUILD followed by SWAP (R ``cluster::pam``'s
        default); 'random' makes ``n_init`` random starts, each refined.
    n_init : int, default 10
        Random starts when init='random'.
    random_state : int, RandomState or None
    n_threads : int, optional

    Attributes
    ----------
    labels_, medoid_indices_, cluster_centers_ (the medoid samples),
    inertia_ (the sum of the distances of the samples to their medoid under
    ``metric``), n_features_in_.
    """

    def __init__(self, n_clusters=8, *, metric="euclidean", init="build", n_init=10,
                 random_state=None, n_threads=None):
        self.n_clusters = n_clusters
        self.metric = metric
        self.init = init
        self.n_init = n_init
        self.random_state = random_state
        self.n_threads = n_threads

    def fit(self, X, y=None):
        X = _validated(self, X, reset=True)
        _check_samples(self, X, max(2, self.n_clusters), f"n_clusters={self.n_clusters}")
        result = lacuna.kmedoids(X, self.n_clusters, init=self.init, passes=self.n_init,
                                 metric=self.metric, random_state=_seed(self.random_state),
                                 n_threads=self.n_threads)
        self.labels_ = np.asarray(result.labels, dtype=np.int64)
        self.medoid_indices_ = np.asarray(result.medoids, dtype=np.int64)
        self.cluster_centers_ = X[self.medoid_indices_].copy()
        self.inertia_ = float(result.error)
        return self

    def predict(self, X):
        """The nearest medoid of each sample under ``metric``."""
        return self._nearest_centres(X, self.metric)

    def transform(self, X):
        """Distances of each sample to each medoid under ``metric``."""
        return self._centre_distances(X)


class HierarchicalClustering(_LacunaEstimator, ClusterMixin, BaseEstimator):
    """Agglomerative clustering cut into ``n_clusters``, with missing values.

    Parameters
    ----------
    n_clusters : int, default 2
    linkage : str, default 'ward'
        'ward' (scikit-learn's AgglomerativeClustering default), 'complete',
        'average', 'single', 'weighted', 'centroid' or 'median'.
    metric : str, default 'euclidean'
    n_threads : int, optional

    Attributes
    ----------
    labels_, tree_ (a :class:`lacuna.Tree`), children_ and distances_
    (scikit-learn's layout: row i merges children_[i], samples numbered
    0 .. n-1 and the cluster made at row i numbered n + i), n_leaves_,
    n_clusters_, n_features_in_.
    """

    def __init__(self, n_clusters=2, *, linkage="ward", metric="euclidean", n_threads=None):
        self.n_clusters = n_clusters
        self.linkage = linkage
        self.metric = metric
        self.n_threads = n_threads

    def fit(self, X, y=None):
        X = _validated(self, X, reset=True)
        _check_samples(self, X, max(2, self.n_clusters), f"n_clusters={self.n_clusters}")
        tree = lacuna.tree(X, method=self.linkage, metric=self.metric,
                           n_threads=self.n_threads)
        Z = tree.linkage
        self.tree_ = tree
        self.children_ = Z[:, :2].astype(np.int64)
        self.distances_ = Z[:, 2].copy()
        self.n_leaves_ = X.shape[0]
        self.labels_ = np.asarray(tree.cut(self.n_clusters), dtype=np.int64)
        self.n_clusters_ = int(self.labels_.max()) + 1
        return self


class SOM(_LacunaEstimator, TransformerMixin, BaseEstimator):
    """A self-organising map, with missing values.

    Parameters
    ----------
    grid : (int, int), default (4, 4)
    tau : float, default 0.02
        The initial learning rate.
    n_iter : int, default 10000
        Training steps.
    metric : str, default 'sqeuclidean'
    random_state : int, RandomState or None
    n_threads : int, optional

    Attributes
    ----------
    cluster_centers_ (the cells, grid_x * grid_y rows, cell (x, y) at row
    x * grid_y + y), labels_ (the cell row of each sample), cell_of_item_
    ((x, y) per sample), n_features_in_.
    """

    def __init__(self, grid=(4, 4), *, tau=0.02, n_iter=10000, metric="sqeuclidean",
                 random_state=None, n_threads=None):
        self.grid = grid
        self.tau = tau
        self.n_iter = n_iter
        self.metric = metric
        self.random_state = random_state
        self.n_threads = n_threads

    def fit(self, X, y=None):
        X = _validated(self, X, reset=True)
        _check_samples(self, X, 2, "a map")
        result = lacuna.som(X, self.grid, tau=self.tau, iterations=self.n_iter,
                            metric=_library_metric(self.metric),
                            random_state=_seed(self.random_state), n_threads=self.n_threads)
        cells = np.asarray(result.cells, dtype=np.float64)
        self._grid_y = cells.shape[1]
        self.cluster_centers_ = cells.reshape(-1, cells.shape[2])
        self.cell_of_item_ = np.asarray(result.cell_of_item, dtype=np.int64)
        self.labels_ = self.cell_of_item_[:, 0] * self._grid_y + self.cell_of_item_[:, 1]
        return self

    def predict(self, X):
        """The closest cell (its row in cluster_centers_) of each sample."""
        return self._nearest_centres(X, _library_metric(self.metric))

    def fit_predict(self, X, y=None):
        return self.fit(X).labels_

    def transform(self, X):
        """The (x, y) grid position of each sample's closest cell."""
        labels = self.predict(X)
        return np.column_stack([labels // self._grid_y, labels % self._grid_y]).astype(
            np.float64)


class PCA(_LacunaEstimator, TransformerMixin, BaseEstimator):
    """Principal component analysis; missing values are filled by the
    library's iterative PCA when present.

    Parameters
    ----------
    n_components : int or None, default None
        Components kept (None: min(n_samples, n_features)).
    scale : bool, default False
        Divide each feature by its standard deviation first.
    n_threads : int, optional

    Attributes
    ----------
    components_, explained_variance_, explained_variance_ratio_,
    singular_values_, mean_, scale_, n_components_, n_features_in_.
    """

    def __init__(self, n_components=None, *, scale=False, n_threads=None):
        self.n_components = n_components
        self.scale = scale
        self.n_threads = n_threads

    def fit(self, X, y=None):
        self._fit(X)
        return self

    def _fit(self, X):
        X = _validated(self, X, reset=True)
        _check_samples(self, X, 2, "principal components")
        limit = min(X.shape)
        k = limit if self.n_components is None else int(self.n_components)
        if not 1 <= k <= limit:
            raise ValueError(f"n_components={self.n_components} must be between 1 and "
                             f"min(n_samples, n_features)={limit}")
        if np.isnan(X).any():
            result = lacuna.pca(X, n_components=k, missing="iterative", scale=self.scale,
                                n_threads=self.n_threads)
        else:
            result = lacuna.pca(X, scale=self.scale, n_threads=self.n_threads)
        total_variance = (float(np.sum(result.explained_variance))
                          / float(np.sum(result.explained_variance_ratio))
                          if np.sum(result.explained_variance_ratio) > 0 else 0.0)
        self.components_ = np.asarray(result.components[:k], dtype=np.float64)
        self.singular_values_ = np.asarray(result.singular_values[:k], dtype=np.float64)
        self.explained_variance_ = np.asarray(result.explained_variance[:k], dtype=np.float64)
        self.explained_variance_ratio_ = np.asarray(result.explained_variance_ratio[:k],
                                                    dtype=np.float64)
        self.mean_ = np.asarray(result.mean, dtype=np.float64)
        self.scale_ = np.asarray(result.scale, dtype=np.float64)
        self.n_components_ = k
        self.total_variance_ = total_variance
        return np.asarray(result.scores[:, :k], dtype=np.float64)

    def fit_transform(self, X, y=None):
        return self._fit(X)

    def transform(self, X):
        """The coordinates of each sample on the components (missing values
        count as the feature's mean)."""
        check_is_fitted(self)
        X = _validated(self, X, reset=False)
        centred = (X - self.mean_) / self.scale_
        centred[np.isnan(centred)] = 0.0
        return centred @ self.components_.T

    def inverse_transform(self, X):
        check_is_fitted(self)
        X = np.asarray(X, dtype=np.float64)
        return (X @ self.components_) * self.scale_ + self.mean_
