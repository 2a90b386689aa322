"""Validity indices against scikit-learn and scipy on complete data, and
against the library's own distance matrix and a plain definition with
missing values."""
import numpy as np
import pytest

import lacuna
from lacuna import _codes

from conftest import read

sklearn_metrics = pytest.importorskip("sklearn.metrics")
hierarchy = pytest.importorskip("scipy.cluster.hierarchy")
distance = pytest.importorskip("scipy.spatial.distance")


@pytest.fixture(scope="module")
def wine():
    return read("wine.tsv")[0]


def _labels(n, k, seed):
    labels = np.random.default_rng(seed).integers(0, k, n)
    labels[:k] = np.arange(k)
    return labels


def _library_matrix(values, metric, axis):
    """The library's own distances, square; the 1.2 codes through the
    condensed export (the package's distance_matrix knows the eight)."""
    if metric not in ("E", "q", "B"):
        return lacuna.distance_matrix(values, metric=metric, axis=axis)
    import ctypes
    from lacuna import _arrays, _library
    from lacuna._common import Call
    call = Call(values, None, axis)
    n = call.item_count
    out = np.empty(n * (n - 1) // 2)
    function = _library._lib.CLibGetcondenseddistances
    function.restype = ctypes.c_int
    rows, columns, data, mask = call.args
    pointer = ctypes.c_void_p
    status = function(ctypes.c_int(rows), ctypes.c_int(columns), pointer(data), pointer(mask),
                      pointer(_arrays.address(call.weights)), ctypes.c_char(metric.encode()),
                      ctypes.c_int(call.matrix.transpose), call.row_adjust, call.column_adjust,
                      pointer(out.ctypes.data))
    assert status == 1
    return distance.squareform(out)


def _bits(a):
    return np.asarray(a, dtype=np.float64).view(np.int64)


# Library measures whose silhouette is the peer's: the mean measures differ
# from the peer's sums by a constant factor, which the widths ignore.
PEER_METRICS = [("e", "sqeuclidean"), ("b", "cityblock"), ("u", "cosine"),
                ("c", "correlation")]
PEER_METRICS += [("E", "euclidean"), ("q", "sqeuclidean"), ("B", "cityblock"),
                 (lacuna.validity._EUCLIDEAN, "euclidean")]


@pytest.mark.parametrize("metric,peer", PEER_METRICS)
def test_silhouette_equals_scikit_learn(iris, wine, metric, peer):
    for data, labels in ((iris, _labels(150, 3, 1)), (wine, _labels(178, 4, 2)),
                         (iris[:40], np.r_[np.zeros(39, int), 1])):  # a singleton
        got = lacuna.silhouette(data, labels, metric=metric)
        want = sklearn_metrics.silhouette_samples(data, labels, metric=peer)
        np.testing.assert_allclose(got.widths, want, rtol=0, atol=1e-12)
        assert got.mean == pytest.approx(
            sklearn_metrics.silhouette_score(data, labels, metric=peer), abs=1e-12)
        for c in range(labels.max() + 1):
            assert got.cluster_means[c] == pytest.approx(want[labels == c].mean(), abs=1e-12)
        # The neighbour is the cluster of the smallest mean distance.
        d = distance.squareform(distance.pdist(data, peer))
        means = np.array([d[:, labels == c].mean(axis=1) for c in range(labels.max() + 1)]).T
        means[np.arange(labels.size), labels] = np.inf
        assert np.array_equal(got.neighbors, means.argmin(axis=1))


# (Not a correlation: its distances of collinear pairs can round below 0,
# which the package refuses in a matrix the caller gives.)
@pytest.mark.parametrize("metric", ["e", "b", "s", "k", "E"])
def test_silhouette_from_data_is_that_of_the_librarys_matrix(gappy, metric):
    rng = np.random.default_rng(3)
    data = rng.normal(size=(90, 6)) + np.repeat(np.arange(3), 30)[:, None]
    data[rng.random(data.shape) < 0.15] = np.nan
    data[:, 0] = np.where(np.isnan(data[:, 0]), 0.5, data[:, 0])  # no empty item
    labels = np.repeat(["x", "y", "z"], 30)
    for axis, values in ((0, data), (1, data.T)):
        got = lacuna.silhouette(values, labels, metric=metric, axis=axis)
        square = _library_matrix(values, metric, axis)
        for matrix in (square, distance.squareform(square, checks=False)):
            again = lacuna.silhouette_from_distances(matrix, labels)
            assert np.array_equal(_bits(got.widths), _bits(again.widths))
            assert np.array_equal(got.neighbors, again.neighbors)
        threaded = lacuna.silhouette(values, labels, metric=metric, axis=axis, n_threads=3)
        assert np.array_equal(_bits(got.widths), _bits(threaded.widths))


def test_silhouette_from_distances_equals_scikit_learn_precomputed():
    rng = np.random.default_rng(5)
    points = rng.normal(size=(60, 3))
    square = distance.squareform(distance.pdist(points, "chebyshev"))
    labels = _labels(60, 4, 9)
    got = lacuna.silhouette_from_distances(square, labels).widths
    want = sklearn_metrics.silhouette_samples(square, labels, metric="precomputed")
    np.testing.assert_allclose(got, want, rtol=0, atol=1e-12)


@pytest.mark.parametrize("labels,message", [
    (np.zeros(10, int), "1 clusters"),
    (np.arange(10), "10 clusters"),
    (np.arange(9), "one label per item"),
])
def test_silhouette_refuses_labels_it_cannot_judge(labels, message):
    data = np.arange(20.0).reshape(10, 2)
    for call in (lambda: lacuna.silhouette(data, labels, metric="b"),
                 lambda: lacuna.silhouette_from_distances(
                     lacuna.distance_matrix(data, metric="b"), labels)):
        with pytest.raises(ValueError, match=message):
            call()


def test_silhouette_refuses_an_unknown_metric():
    with pytest.raises(ValueError, match="unknown metric"):
        lacuna.silhouette(np.eye(4), [0, 0, 1, 1], metric="chebyshev")


def test_calinski_harabasz_and_davies_bouldin_equal_scikit_learn(iris, wine):
    rng = np.random.default_rng(4)
    cases = [(iris, _labels(150, 3, 1)), (wine, _labels(178, 5, 2)),
             (iris, np.repeat([0, 1, 2], 50)), (wine, _wine_classes()),
             (rng.normal(size=(30, 2)) * [1e3, 1e-3], _labels(30, 2, 3))]
    for data, labels in cases:
        assert lacuna.calinski_harabasz(data, labels) == pytest.approx(
            sklearn_metrics.calinski_harabasz_score(data, labels), rel=1e-12)
        assert lacuna.davies_bouldin(data, labels) == pytest.approx(
            sklearn_metrics.davies_bouldin_score(data, labels), rel=1e-12)
    # The peers' rules for degenerate partitions: no spread within the
    # clusters gives CH 1 and DB 0.
    tight = np.array([[0.0, 0.0], [0.0, 0.0], [3.0, 1.0], [3.0, 1.0]])
    for labels in ([0, 0, 1, 1],):
        assert lacuna.calinski_harabasz(tight, labels) == \
            sklearn_metrics.calinski_harabasz_score(tight, labels) == 1.0
        assert lacuna.davies_bouldin(tight, labels) == \
            sklearn_metrics.davies_bouldin_score(tight, labels) == 0.0


def _wine_classes():
    import os
    from conftest import DATA
    with open(os.path.join(DATA, "wine.labels.tsv")) as handle:
        return np.array([line.split("\t")[1].strip() for line in handle.readlines()[1:]])


def _scaled_square(x, y):
    shared = ~np.isnan(x) & ~np.isnan(y)
    return x.size / shared.sum() * np.sum((x[shared] - y[shared]) ** 2)


def test_indices_with_missing_values_follow_their_definition():
    rng = np.random.default_rng(8)
    data = rng.normal(size=(40, 4)) + np.repeat(np.arange(4), 10)[:, None]
    data[rng.random(data.shape) < 0.2] = np.nan
    data[:, 1] = np.where(np.isnan(data[:, 1]), 0.0, data[:, 1])
    labels = np.repeat(np.arange(4), 10)
    k, n = 4, 40
    centroids = np.array([np.nanmean(data[labels == c], axis=0) for c in range(k)])
    overall = np.nanmean(data, axis=0)
    within = sum(_scaled_square(data[i], centroids[labels[i]]) for i in range(n))
    between = sum(10 * _scaled_square(centroids[c], overall) for c in range(k))
    assert lacuna.calinski_harabasz(data, labels) == pytest.approx(
        between * (n - k) / (within * (k - 1)), rel=1e-12)
    spread = [np.mean([np.sqrt(_scaled_square(data[i], centroids[c]))
                       for i in np.flatnonzero(labels == c)]) for c in range(k)]
    ratios = [max((spread[a] + spread[b]) / np.sqrt(_scaled_square(centroids[a], centroids[b]))
                  for b in range(k) if b != a) for a in range(k)]
    assert lacuna.davies_bouldin(data, labels) == pytest.approx(np.mean(ratios), rel=1e-12)
    # Holes placed where they change nothing: the complete-data value.
    complete = rng.normal(size=(20, 3))
    labels = np.repeat([0, 1], 10)
    assert lacuna.calinski_harabasz(complete, labels) == pytest.approx(
        sklearn_metrics.calinski_harabasz_score(complete, labels), rel=1e-12)


@pytest.mark.parametrize("method", ["single", "complete", "average", "centroid"])
@pytest.mark.parametrize("metric,peer,scale", [("e", "sqeuclidean", 1 / 4),
                                                ("b", "cityblock", 1 / 4)])
def test_cophenetic_correlation_equals_scipy(iris, method, metric, peer, scale):
    tree = lacuna.tree(iris, method=method, metric=metric)
    distances = lacuna.distance_matrix(iris, metric=metric, condensed=True)
    want = hierarchy.cophenet(tree.linkage, distances)[0]
    assert lacuna.cophenetic_correlation(tree, distances) == pytest.approx(want, abs=1e-12)
    square = distance.squareform(distance.pdist(iris, peer)) * scale
    assert lacuna.cophenetic_correlation(tree, square) == pytest.approx(want, abs=1e-12)
    # scipy's own tree of the same distances gives scipy's own value.
    z = hierarchy.linkage(distances, method="average")
    ours = lacuna.tree_from_distances(distances, method="average")
    assert lacuna.cophenetic_correlation(ours, distances) == pytest.approx(
        hierarchy.cophenet(z, distances)[0], abs=1e-12)


def test_cophenetic_correlation_refuses_mismatched_distances(iris):
    tree = lacuna.tree(iris[:10], metric="b")
    with pytest.raises(ValueError, match="for a tree of 10 items"):
        lacuna.cophenetic_correlation(tree, np.zeros(44))
    with pytest.raises(ValueError, match="for a tree of 10 items"):
        lacuna.cophenetic_correlation(tree, np.zeros((9, 9)))
