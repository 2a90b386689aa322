"""Each analysis against the export it wraps and against an independent
definition or a peer (numpy, scipy) where they compute the same thing."""
import math

import numpy as np
import pytest

import lacuna
import rawcall
from conftest import needs

scipy = pytest.importorskip("scipy")
from scipy.cluster import hierarchy  # noqa: E402
from scipy.spatial.distance import pdist, squareform  # noqa: E402
from scipy.stats import kendalltau, spearmanr  # noqa: E402


def shared_mean_square(x, y, w):
    both = ~np.isnan(x) & ~np.isnan(y)
    if w[both].sum() == 0:
        return 0.0
    return float(np.sum(w[both] * (x[both] - y[both]) ** 2) / np.sum(w[both]))


@needs("CLibGetdistancematrix")
class TestDistanceMatrix:
    def test_euclidean_and_cityblock_with_gaps_and_weights(self, gappy):
        w = np.array([1.0, 2.0, 0.5, 1.0, 3.0])
        d = lacuna.distance_matrix(gappy, weights=w, metric="e")
        for i in range(len(gappy)):
            for j in range(len(gappy)):
                assert d[i, j] == pytest.approx(shared_mean_square(gappy[i], gappy[j], w),
                                                rel=1e-13, abs=1e-15)
        b = lacuna.distance_matrix(gappy, weights=w, metric="mean-absolute")
        both = ~np.isnan(gappy[3]) & ~np.isnan(gappy[4])
        expected = np.sum(w[both] * np.abs(gappy[3] - gappy[4])[both]) / w[both].sum()
        assert b[3, 4] == pytest.approx(expected, rel=1e-13)

    @pytest.mark.parametrize("metric, peer", [
        ("e", lambda x: pdist(x, "sqeuclidean") / x.shape[1]),
        ("b", lambda x: pdist(x, "cityblock") / x.shape[1]),
        ("c", lambda x: pdist(x, "correlation")),
        ("u", lambda x: pdist(x, "cosine")),
        ("s", lambda x: 1 - spearmanr(x.T).statistic[np.triu_indices(len(x), 1)]),
        ("k", lambda x: np.array([1 - kendalltau(x[i], x[j]).statistic
                                  for i in range(len(x)) for j in range(i + 1, len(x))])),
    ])
    def test_condensed_equals_scipy_on_complete_data(self, iris, metric, peer):
        x = iris[::7]
        got = lacuna.distance_matrix(x, metric=metric, condensed=True)
        assert got == pytest.approx(peer(x), rel=1e-10, abs=1e-12)

    def test_no_shared_feature_is_distance_zero(self):
        x = np.array([[1.0, np.nan], [np.nan, 5.0], [2.0, 3.0]])
        for metric in "ebcauxsk":
            assert lacuna.distance_matrix(x, metric=metric)[1, 0] == 0.0

    def test_square_is_symmetric_and_condensed_is_its_upper_triangle(self, gappy):
        d = lacuna.distance_matrix(gappy, metric="pearson")
        assert np.array_equal(d, d.T) and np.all(np.diag(d) == 0)
        assert np.array_equal(squareform(lacuna.distance_matrix(gappy, metric="c",
                                                                condensed=True)), d)

    @pytest.mark.parametrize("n", [2, 3, 127, 128, 129, 261])  # around the copy's bands
    def test_square_is_scipys_squareform_at_every_size(self, n):
        x = np.random.default_rng(n).standard_normal((n, 3))
        x[::7, 1] = np.nan
        condensed = lacuna.distance_matrix(x, condensed=True)
        assert np.array_equal(lacuna.distance_matrix(x), squareform(condensed))


def test_item_weights_follow_their_formula(gappy):
    cutoff, exponent = 10.0, 2.0
    w = lacuna.item_weights(gappy, cutoff=cutoff, exponent=exponent)
    for i in range(len(gappy)):
        close = [shared_mean_square(gappy[i], gappy[j], np.ones(5)) for j in range(len(gappy))
                 if j != i]
        total = sum((1 - d / cutoff) ** exponent for d in close if d < cutoff)
        assert w[i] == pytest.approx(1 / (1 + total), rel=1e-12)


def test_item_weights_of_the_columns(gappy):
    assert lacuna.item_weights(gappy, cutoff=1.0, axis=1).shape == (5,)


@pytest.mark.parametrize("method, reduce", [("mean", np.nanmean), ("median", np.nanmedian)])
def test_centroids_equal_numpy(gappy, method, reduce):
    labels = np.arange(12) % 3
    got = lacuna.centroids(gappy, labels, method=method)
    for c in range(3):
        assert got.values[c] == pytest.approx(reduce(gappy[labels == c], axis=0), rel=1e-13)
    assert got.present.all()
    # a cluster with no present value in a feature: NaN and not present
    x = gappy.copy()
    x[labels == 0, 3] = np.nan
    empty = lacuna.centroids(x, labels, method=method)
    assert np.isnan(empty.values[0, 3]) and not empty.present[0, 3]


def test_centroids_of_columns_have_one_row_per_cluster(gappy):
    got = lacuna.centroids(gappy, [0, 1, 1, 0, 1], axis=1)
    assert got.values.shape == (2, 12)
    assert got.values[0] == pytest.approx(np.nanmean(gappy[:, [0, 3]], axis=1), rel=1e-13)


@needs("CLibSetrandomstate")
@pytest.mark.parametrize("method", ["a", "m"])
def test_kcluster_equals_its_export(iris, method):
    result = lacuna.kcluster(iris, 3, method=method, passes=5, metric="b",
                             init="assignment", random_state=11)
    from lacuna import seed_to_state
    ids, error, found = rawcall.kcluster(iris, 3, 5, method, "b", seed_to_state(11))
    assert np.array_equal(result.labels, ids)
    assert result.error == error and result.found == found


@needs("CLibSetrandomstate")
def test_kmeans_is_a_fixed_point_and_its_error_is_the_distances(iris):
    r = lacuna.kcluster(iris, 3, passes=4, random_state=3)
    centres = np.array([iris[r.labels == c].mean(axis=0) for c in range(3)])
    assert r.centroids == pytest.approx(centres, rel=1e-12)
    to_centres = ((iris[:, None, :] - centres[None]) ** 2).mean(axis=2)
    assert np.array_equal(np.argmin(to_centres, axis=1), r.labels)
    assert r.error == pytest.approx(to_centres[np.arange(150), r.labels].sum(), rel=1e-12)
    assert 1 <= r.found <= 4


def test_kcluster_refines_a_given_start(iris):
    start = np.arange(150) * 3 // 150
    refined = lacuna.kcluster(iris, 3, initial=start)
    again = lacuna.kcluster(iris, 3, initial=refined.labels)
    assert np.array_equal(refined.labels, again.labels) and refined.found == 1


@needs("CLibPam", "CLibPamfromdistances")
@pytest.mark.parametrize("init", ["build", "random"])
def test_pam_from_data_and_from_its_distances_agree_and_no_swap_helps(gappy, init):
    weights = [1.0, 2.0, 0.5, 1.0, 3.0]
    from_data = lacuna.kmedoids(gappy, 3, init=init, passes=4, metric="b", weights=weights,
                                random_state=8)
    d = lacuna.distance_matrix(gappy, metric="b", weights=weights)
    from_matrix = lacuna.kmedoids_from_distances(d, 3, init=init, passes=4, random_state=8)
    for field in ("labels", "medoids", "error", "found"):
        assert np.array_equal(getattr(from_data, field), getattr(from_matrix, field)), field
    medoids = from_data.medoids
    assert np.array_equal(medoids, np.sort(medoids))
    assert np.array_equal(from_data.labels, np.argmin(d[:, medoids], axis=1))
    total = d[:, medoids].min(axis=1).sum()
    assert from_data.error == pytest.approx(total, rel=1e-12)
    for slot in range(3):
        for item in set(range(len(d))) - set(medoids):
            trial = medoids.copy()
            trial[slot] = item
            assert d[:, trial].min(axis=1).sum() >= total * (1 - 1e-12)


@needs("CLibPam")
def test_pam_by_build_is_the_default_and_ignores_the_seed(iris):
    first = lacuna.kmedoids(iris, 4, random_state=1)
    assert first.found == 1
    again = lacuna.kmedoids(iris, 4, init="build", passes=3, random_state=2)
    assert np.array_equal(first.medoids, again.medoids) and first.error == again.error
    # the earlier alternating iteration is still there
    old = lacuna.kmedoids(iris, 4, init="assignment", passes=3, random_state=1)
    assert 1 <= old.found <= 3 and np.array_equal(old.labels[old.medoids], np.arange(4))


@needs("CLibKmedoidsfromdistances", "CLibGetdistancematrix")
def test_kmedoids_from_data_and_from_its_distances_agree(gappy):
    from_data = lacuna.kmedoids(gappy, 3, passes=6, metric="c", random_state=5)
    d = lacuna.distance_matrix(gappy, metric="c")
    from_matrix = lacuna.kmedoids_from_distances(squareform(d, checks=False), 3, passes=6,
                                                 random_state=5)
    assert np.array_equal(from_data.labels, from_matrix.labels)
    assert np.array_equal(from_data.medoids, from_matrix.medoids)
    assert from_data.error == from_matrix.error and from_data.found == from_matrix.found
    # every item's medoid is its cluster's, the error their distances
    assert np.array_equal(from_data.labels[from_data.medoids], np.arange(3))
    assert from_data.error == pytest.approx(
        sum(d[i, from_data.medoids[c]] for i, c in enumerate(from_data.labels)), rel=1e-12)
    # no other medoid of a cluster does better
    best = lacuna.medoids(d, from_data.labels)
    assert np.array_equal(best.medoids, from_data.medoids)


def test_medoids_are_the_smallest_sums(gappy):
    d = squareform(pdist(np.nan_to_num(gappy)))
    labels = np.array([0, 1, 2, 3] * 3)
    labels[labels == 3] = 0
    got = lacuna.medoids(d, labels, k=4)
    for c in range(3):
        members = np.flatnonzero(labels == c)
        sums = d[np.ix_(members, members)].sum(axis=1)
        assert got.medoids[c] == members[np.argmin(sums)]
        assert got.errors[c] == pytest.approx(sums.min(), rel=1e-12)
    assert got.medoids[3] == -1 and got.errors[3] == math.inf


@needs("CLibGetdistancematrix")
@pytest.mark.parametrize("method, reduce", [("single", np.min), ("complete", np.max),
                                            ("average", np.mean)])
def test_cluster_distance_of_pairs(gappy, method, reduce):
    d = lacuna.distance_matrix(gappy, metric="b")
    one, two = [0, 2, 5], [1, 7]
    got = lacuna.cluster_distance(gappy, one, two, method=method, metric="b")
    assert got == pytest.approx(reduce(d[np.ix_(one, two)]), rel=1e-12)


def test_cluster_distance_between_mean_centroids(iris):
    got = lacuna.cluster_distance(iris, range(50), range(50, 100), method="mean")
    a, b = iris[:50].mean(axis=0), iris[50:100].mean(axis=0)
    assert got == pytest.approx(np.mean((a - b) ** 2), rel=1e-12)


@needs("CLibHierarchicalTree")
class TestTree:
    @pytest.mark.parametrize("method, scipy_method", [("s", "single"), ("m", "complete"),
                                                      ("a", "average")])
    def test_heights_equal_scipy_and_z_is_accepted(self, iris, method, scipy_method):
        x = iris[::2]
        tree = lacuna.tree(x, method=method, metric="mean-squared")
        z = tree.linkage
        assert hierarchy.is_valid_linkage(z, throw=True)
        reference = hierarchy.linkage(pdist(x, "sqeuclidean") / x.shape[1], scipy_method)
        assert np.sort(tree.heights) == pytest.approx(reference[:, 2], rel=1e-12, abs=0)
        assert np.array_equal(hierarchy.leaves_list(z), tree.leaves())
        coph, _ = hierarchy.cophenet(z, pdist(x))
        assert 0 < coph <= 1
        hierarchy.dendrogram(z, no_plot=True)

    def test_centroid_linkage_equals_scipy_centroid(self, iris):
        x = iris[::3]
        tree = lacuna.tree(x, method="centroid", metric="mean-squared")
        reference = hierarchy.linkage(x, "centroid")
        # lacuna's 'e' is the mean of squares: F times it is scipy's square
        assert np.sort(np.sqrt(tree.raw_heights * x.shape[1])) == pytest.approx(
            np.sort(reference[:, 2]), rel=1e-9)

    def test_children_equal_the_node_links_of_the_ten(self, gappy):
        tree = lacuna.tree(gappy, method="m", metric="c")
        links, similarity = rawcall.hierarchical_cluster(gappy, "c", "m")
        assert np.array_equal(np.abs(tree.children), links[:, 1:])
        assert np.array_equal(1.0 - tree.heights, similarity)

    def test_every_item_and_node_is_a_child_once(self, gappy):
        tree = lacuna.tree(gappy)
        n = len(gappy)
        children = sorted(tree.children.ravel().tolist())
        assert children == sorted(list(range(n)) + [-(k + 1) for k in range(n - 2)])
        assert np.all(tree.counts[-1] == n)

    @pytest.mark.parametrize("k", [1, 2, 3, 5, 8])
    def test_cut_equals_fcluster(self, gappy, k):
        tree = lacuna.tree(gappy, metric="b")
        labels = tree.cut(k)
        assert len(set(labels)) == k
        theirs = hierarchy.fcluster(tree.linkage, k, "maxclust")
        assert same_partition(labels, theirs)
        # clusters are numbered in leaf order
        first_seen = list(dict.fromkeys(labels[tree.leaves()]))
        assert first_seen == list(range(k))

    def test_cut_at_a_height_equals_fcluster_distance(self, gappy):
        tree = lacuna.tree(gappy)
        for height in tree.heights:
            assert same_partition(tree.cut(height=height),
                                  hierarchy.fcluster(tree.linkage, height, "distance"))

    @needs("CLibTreefromdistances", "CLibGetdistancematrix")
    @pytest.mark.parametrize("method", "sma")
    def test_tree_from_distances_equals_tree_from_data(self, gappy, method):
        from_data = lacuna.tree(gappy, method=method, metric="k")
        d = lacuna.distance_matrix(gappy, metric="k", condensed=True)
        from_matrix = lacuna.tree_from_distances(d, method=method)
        assert np.array_equal(from_data.children, from_matrix.children)
        assert np.array_equal(from_data.raw_heights, from_matrix.raw_heights)

    def test_centroid_linkage_from_distances_is_scipys(self, iris):
        y = pdist(iris[::3])
        tree = lacuna.tree_from_distances(y, method="centroid")
        reference = hierarchy.linkage(y, "centroid")
        assert tree.raw_heights == pytest.approx(reference[:, 2], rel=1e-12)


def same_partition(a, b):
    pairs = set(zip(np.asarray(a).tolist(), np.asarray(b).tolist()))
    return len(pairs) == len(set(a)) == len(set(b))


@needs("CLibSetrandomstate")
def test_som_assigns_each_item_to_its_nearest_cell(iris):
    result = lacuna.som(iris, (3, 2), iterations=2000, random_state=2)
    cells = result.cells.reshape(6, 4)
    nearest = np.argmin(((iris[:, None, :] - cells[None]) ** 2).mean(axis=2), axis=1)
    assert np.array_equal(nearest, result.cell_of_item[:, 0] * 2 + result.cell_of_item[:, 1])
    assert result.counts.sum() == 150 and result.counts.shape == (3, 2)


class TestPCA:
    def test_singular_values_equal_numpys_and_scores_rebuild_the_data(self, iris):
        result = lacuna.pca(iris)
        centred = iris - iris.mean(axis=0)
        assert result.singular_values == pytest.approx(
            np.linalg.svd(centred, compute_uv=False), rel=1e-12)
        assert result.scores @ result.components == pytest.approx(centred, abs=1e-12)
        assert result.components @ result.components.T == pytest.approx(np.eye(4), abs=1e-12)
        assert result.explained_variance_ratio.sum() == pytest.approx(1.0)
        assert result.explained_variance == pytest.approx(np.var(centred, axis=0, ddof=1).sum()
                                                          * result.explained_variance_ratio)

    def test_wide_matrix_and_no_centring(self):
        x = np.arange(12.0).reshape(3, 4) ** 1.5
        result = lacuna.pca(x, center=False)
        assert result.scores.shape == (3, 3) and result.components.shape == (3, 4)
        assert result.singular_values == pytest.approx(np.linalg.svd(x, compute_uv=False)[:3],
                                                       rel=1e-12)
        assert result.scores @ result.components == pytest.approx(x, abs=1e-11)

    def test_scaled_columns(self, iris):
        result = lacuna.pca(iris, scale=True)
        standard = (iris - iris.mean(axis=0)) / iris.std(axis=0, ddof=1)
        assert result.singular_values == pytest.approx(
            np.linalg.svd(standard, compute_uv=False), rel=1e-12)
        assert result.scale == pytest.approx(iris.std(axis=0, ddof=1))

    @pytest.mark.parametrize("bad", [np.nan, np.inf])
    def test_missing_or_infinite_values_are_refused(self, iris, bad):
        x = iris.copy()
        x[3, 2] = bad
        with pytest.raises(ValueError, match="row 3, column 2"):
            lacuna.pca(x)

    def test_n_components_keeps_the_leading_ones(self, iris):
        full, two = lacuna.pca(iris), lacuna.pca(iris, n_components=2)
        for name in ("singular_values", "explained_variance", "explained_variance_ratio"):
            assert np.array_equal(getattr(two, name), getattr(full, name)[:2])
        assert np.array_equal(two.scores, full.scores[:, :2])
        assert np.array_equal(two.components, full.components[:2])

    def test_iterative_on_complete_data_is_the_plain_analysis(self, iris):
        # Without centring both decompose the same matrix: the same bits.
        plain = lacuna.pca(iris, center=False, n_components=3)
        iterative = lacuna.pca(iris, center=False, n_components=3, missing="iterative")
        assert iterative.converged and iterative.n_iter == 1
        for name in ("scores", "components", "singular_values", "explained_variance"):
            assert np.array_equal(getattr(iterative, name), getattr(plain, name)), name
        assert np.array_equal(iterative.completed, iris)
        # Centred, the library sums the means in row order and numpy pairwise:
        # equal to rounding.
        plain, iterative = lacuna.pca(iris), lacuna.pca(iris, n_components=4, missing="iterative")
        assert iterative.singular_values == pytest.approx(plain.singular_values, rel=1e-12)
        assert iterative.mean == pytest.approx(plain.mean, rel=1e-13)
        assert iterative.explained_variance_ratio == pytest.approx(
            plain.explained_variance_ratio, rel=1e-12)

    @pytest.mark.parametrize("shape", [(300, 20), (25, 120)])
    def test_iterative_recovers_held_out_values_of_a_low_rank_matrix(self, shape):
        rng = np.random.default_rng(26)
        rows, columns = shape
        truth = (rng.standard_normal((rows, 3)) @ rng.standard_normal((3, columns))
                 + 4 * rng.standard_normal(columns) + 0.02 * rng.standard_normal(shape))
        hole = rng.random(shape) < 0.1
        x = np.where(hole, np.nan, truth)
        result = lacuna.pca(x, n_components=3, missing="iterative")
        assert result.converged
        assert np.array_equal(result.completed[~hole], truth[~hole])
        # Mean filling followed by a plain SVD (numpy's) of rank 3.
        filled = np.where(hole, np.nanmean(x, axis=0), x)
        mean = filled.mean(axis=0)
        u, d, vt = np.linalg.svd(filled - mean, full_matrices=False)
        baseline = mean + (u[:, :3] * d[:3]) @ vt[:3]
        rmse = np.sqrt(np.mean((result.completed - truth)[hole] ** 2))
        assert 5 * rmse <= np.sqrt(np.mean((baseline - truth)[hole] ** 2))
        # The scores and components rebuild the completed, centred matrix.
        rebuilt = lacuna.pca(result.completed, n_components=3)
        assert result.singular_values == pytest.approx(rebuilt.singular_values, rel=1e-9)

    def test_iterative_with_scaling_keeps_the_present_values(self, gappy):
        result = lacuna.pca(gappy, n_components=2, scale=True, missing="iterative")
        present = ~np.isnan(gappy)
        assert np.array_equal(result.completed[present], gappy[present])
        assert np.isfinite(result.completed).all()
        assert result.scale == pytest.approx(np.nanstd(gappy, axis=0, ddof=1))

    def test_iterative_warns_when_it_stops_at_max_iter(self, gappy):
        with pytest.warns(RuntimeWarning, match="did not settle within max_iter=1"):
            result = lacuna.pca(gappy, missing="iterative", max_iter=1, tol=0)
        assert not result.converged and result.n_iter == 1
        means = np.nanmean(gappy, axis=0)
        hole = np.isnan(gappy)
        assert result.completed[hole] == pytest.approx(np.broadcast_to(means, gappy.shape)[hole])

    @pytest.mark.parametrize("arguments, message", [
        ({}, 'missing="iterative" fills missing values'),
        ({"missing": "mean"}, 'missing must be "error" or "iterative"'),
        ({"missing": "iterative", "n_components": 0}, "n_components must lie in 1 .. "),
        ({"missing": "iterative", "tol": -1}, "tol must be at least 0"),
        ({"missing": "iterative", "max_iter": 0}, "max_iter must be an int of at least 1"),
    ])
    def test_iterative_arguments_are_checked(self, gappy, arguments, message):
        with pytest.raises(ValueError, match=message):
            lacuna.pca(gappy, **arguments)

    def test_iterative_refuses_a_column_without_values(self, gappy):
        x = gappy.copy()
        x[:, 1] = np.nan
        with pytest.raises(ValueError, match="column 1 has no present value"):
            lacuna.pca(x, missing="iterative")


def test_adjust_equals_numpy(gappy):
    x = np.abs(gappy) + 0.5
    x[0, 0] = -1.0  # the logarithm makes it missing
    got = lacuna.adjust(x, log2=True, center_rows="median", normalize_columns=True)
    expected = np.where(x > 0, np.log2(np.where(x > 0, x, 1)), np.nan)
    expected -= np.nanmedian(expected, axis=1, keepdims=True)
    expected /= np.sqrt(np.nansum(expected ** 2, axis=0, keepdims=True))
    assert np.isnan(got[0, 0]) and np.array_equal(np.isnan(got), np.isnan(expected))
    assert got == pytest.approx(expected, rel=1e-12, nan_ok=True)
