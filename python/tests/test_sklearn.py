"""The scikit-learn estimators: scikit-learn's own estimator checks, use in
a Pipeline and GridSearchCV on data with holes, and agreement with
scikit-learn's estimators on complete data."""
import numpy as np
import pytest

sklearn = pytest.importorskip("sklearn")

from sklearn.cluster import KMeans as PeerKMeans  # noqa: E402
from sklearn.datasets import make_blobs  # noqa: E402
from sklearn.decomposition import PCA as PeerPCA  # noqa: E402
from sklearn.metrics import adjusted_rand_score  # noqa: E402
from sklearn.model_selection import GridSearchCV  # noqa: E402
from sklearn.pipeline import Pipeline  # noqa: E402
from sklearn.preprocessing import StandardScaler  # noqa: E402
from sklearn.utils.estimator_checks import parametrize_with_checks  # noqa: E402

from lacuna.sklearn import PCA, SOM, HierarchicalClustering, KMeans, KMedoids  # noqa: E402

ESTIMATORS = [KMeans(n_clusters=3, n_init=2), KMedoids(n_clusters=3),
              HierarchicalClustering(n_clusters=3), SOM(grid=(2, 2), n_iter=200), PCA()]


@parametrize_with_checks(ESTIMATORS)
def test_scikit_learn_checks(estimator, check):
    check(estimator)


def _blobs_with_holes(seed=0, fraction=0.05):
    X, y = make_blobs(n_samples=300, centers=4, n_features=5, cluster_std=0.6,
                      random_state=seed)
    rng = np.random.default_rng(seed)
    holes = rng.random(X.shape) < fraction
    holes[:, 0] &= ~holes[:, 1:].all(axis=1)
    X = X.copy()
    X[holes] = np.nan
    return X, y


@pytest.mark.parametrize("estimator", [KMeans(n_clusters=4, random_state=1),
                                       KMedoids(n_clusters=4),
                                       HierarchicalClustering(n_clusters=4)])
def test_clusterers_find_blobs_with_holes(estimator):
    X, y = _blobs_with_holes()
    labels = estimator.fit_predict(X)
    assert adjusted_rand_score(y, labels) > 0.99


def test_pipeline_and_grid_search_on_data_with_holes():
    X, _ = _blobs_with_holes(seed=3)
    pipeline = Pipeline([("scale", StandardScaler()), ("kmeans", KMeans(random_state=0))])
    search = GridSearchCV(pipeline, {"kmeans__n_clusters": [2, 3, 4, 5, 6]}, cv=3)
    search.fit(X)
    assert search.best_params_["kmeans__n_clusters"] in (4, 5, 6)
    assert search.predict(X).shape == (X.shape[0],)


def test_kmeans_agrees_with_scikit_learn_on_complete_data():
    X, _ = make_blobs(n_samples=500, centers=5, n_features=4, random_state=2)
    ours = KMeans(n_clusters=5, random_state=0).fit(X)
    peer = PeerKMeans(n_clusters=5, n_init=10, random_state=0).fit(X)
    assert adjusted_rand_score(peer.labels_, ours.labels_) == 1.0
    assert ours.inertia_ == pytest.approx(peer.inertia_, rel=1e-9)
    assert np.array_equal(ours.predict(X), ours.labels_)


def test_pca_agrees_with_scikit_learn_on_complete_data():
    X = np.random.default_rng(5).normal(size=(60, 6)) @ np.diag([5, 4, 3, 2, 1, 0.5])
    ours = PCA(n_components=3).fit(X)
    peer = PeerPCA(n_components=3, svd_solver="full").fit(X)
    assert np.allclose(ours.explained_variance_, peer.explained_variance_, rtol=1e-10)
    assert np.allclose(ours.explained_variance_ratio_, peer.explained_variance_ratio_,
                       rtol=1e-10)
    signs = np.sign(np.sum(ours.components_ * peer.components_, axis=1))
    assert np.allclose(ours.components_ * signs[:, None], peer.components_, atol=1e-10)
    assert np.allclose(ours.transform(X) * signs, peer.transform(X), atol=1e-9)


def test_sample_with_no_present_value_is_refused():
    X, _ = _blobs_with_holes()
    X[7] = np.nan
    with pytest.raises(ValueError, match="sample 7 has no present value"):
        KMeans(n_clusters=4).fit(X)


def test_pca_with_holes_is_the_iterative_pca():
    import lacuna
    X, _ = _blobs_with_holes(seed=4)
    ours = PCA(n_components=2).fit(X)
    direct = lacuna.pca(X, n_components=2, missing="iterative")
    assert np.array_equal(ours.components_, direct.components[:2])
    assert ours.transform(X).shape == (X.shape[0], 2)
    assert np.all(np.isfinite(ours.transform(X)))
