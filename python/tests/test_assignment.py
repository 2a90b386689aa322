"""k-means starts (k-means++, random assignment, given centroids) and the
assignment of new items to centroids."""
import numpy as np
import pytest

import lacuna


def blobs(centres, per, seed, spread=0.3):
    rng = np.random.default_rng(seed)
    truth = np.repeat(np.arange(len(centres)), per)
    return np.asarray(centres, dtype=float)[truth] + spread * rng.standard_normal(
        (truth.size, len(centres[0]))), truth


def mean_squared(x, c, w):
    """The 'e' measure written out: sum w (x - c)^2 / sum w over the
    features present in both."""
    both = ~np.isnan(x) & ~np.isnan(c)
    if not both.any():
        return 0.0
    return float(np.sum(w[both] * (x[both] - c[both]) ** 2) / np.sum(w[both]))


def test_assign_and_distances_to_follow_the_measure_with_gaps():
    rng = np.random.default_rng(4)
    x = rng.normal(size=(40, 5))
    x[rng.random(x.shape) < 0.15] = np.nan
    centroids = rng.normal(size=(3, 5))
    centroids[1, 2] = np.nan
    w = np.array([1.0, 0.5, 2.0, 1.0, 0.25])
    table = lacuna.distances_to(x, centroids, weights=w)
    expected = np.array([[mean_squared(row, c, w) for c in centroids] for row in x])
    assert table.shape == (40, 3)
    assert table == pytest.approx(expected, rel=1e-13, abs=1e-15)
    labels, distances = lacuna.assign(x, centroids, weights=w)
    assert np.array_equal(labels, np.argmin(table, axis=1))
    assert np.array_equal(distances, table[np.arange(40), labels])
    # Items as columns give the same numbers.
    assert np.array_equal(lacuna.distances_to(x.T, centroids, weights=w, axis=1), table)


@pytest.mark.parametrize("threads", [1, 2, 7])
def test_assignment_has_the_same_bits_on_any_thread_count(threads):
    rng = np.random.default_rng(1)
    x = rng.normal(size=(3000, 4))
    c = rng.normal(size=(6, 4))
    one = lacuna.distances_to(x, c, metric="c", n_threads=1)
    assert np.array_equal(lacuna.distances_to(x, c, metric="c", n_threads=threads), one)


def test_kcluster_from_centroids_is_lloyds_iteration_from_them():
    # scikit-learn's Lloyd from the same centres, run to a stable assignment.
    sklearn_cluster = pytest.importorskip("sklearn.cluster")
    x, _ = blobs([[0, 0], [4, 0], [8, 0], [0, 4]], 50, 3, spread=1.2)
    start = np.array([[0.5, 0.5], [3.0, 0.0], [9.0, 1.0], [1.0, 5.0]])
    ours = lacuna.kcluster(x, 4, init=start, metric="e", single_moves=False)
    peer = sklearn_cluster.KMeans(4, init=start, n_init=1, algorithm="lloyd", tol=0,
                                  max_iter=1000).fit(x)
    assert ours.found == 1
    assert np.array_equal(ours.labels, peer.labels_)
    assert ours.centroids == pytest.approx(peer.cluster_centers_, rel=1e-12)
    # The result's centroids assign the data to its own labels.
    labels, _ = lacuna.assign(x, ours)
    assert np.array_equal(labels, ours.labels)


def test_default_kmeans_plus_plus_finds_the_blobs_a_random_assignment_misses():
    # Five blobs in a line: random assignments start every centroid near
    # the grand mean.
    x, truth = blobs([[3.0 * i, 0.0] for i in range(5)], 200, 7, spread=0.5)
    default = lacuna.kcluster(x, 5, random_state=2)
    assert np.array_equal(np.unique(default.labels[truth == 0]).size, 1)
    for i in range(5):
        assert np.unique(default.labels[truth == i]).size == 1
    old = lacuna.kcluster(x, 5, init="assignment", random_state=2)
    assert default.error <= old.error


def test_kmeans_plus_plus_has_the_same_bits_on_any_thread_count():
    x, _ = blobs([[0, 0, 0], [5, 5, 0], [0, 5, 5], [5, 0, 5]], 800, 5, spread=2.0)
    x[::17, 1] = np.nan
    one = lacuna.kcluster(x, 4, passes=3, random_state=8, n_threads=1)
    for threads in (2, 7):
        many = lacuna.kcluster(x, 4, passes=3, random_state=8, n_threads=threads)
        assert np.array_equal(many.labels, one.labels)
        assert many.error == one.error and many.found == one.found


@pytest.mark.parametrize("call, message", [
    (lambda x: lacuna.assign(x, np.zeros((2, 4))), r"shape \(k, 5\)"),
    (lambda x: lacuna.assign(x, [[np.nan] * 5, [0] * 5]), "centroids 0 has no present value"),
    (lambda x: lacuna.distances_to(x, [[np.inf] + [0] * 4]), "must be finite"),
    (lambda x: lacuna.assign(x, np.zeros((1, 5)), metric="z"), "unknown metric"),
    (lambda x: lacuna.assign(np.where(np.eye(12, 5) > 0, np.inf, x), np.zeros((1, 5))),
     "row 0, column 0 is inf"),
    (lambda x: lacuna.distances_to(np.vstack([x, [np.nan] * 5]), np.zeros((1, 5))),
     "row 12 has no present value"),
    (lambda x: lacuna.kcluster(x, 3, init=np.zeros((2, 5))), "init holds 2 centroids; k is 3"),
    (lambda x: lacuna.kcluster(x, 2, init=np.zeros((2, 4))), r"init must have shape"),
    (lambda x: lacuna.kcluster(x, 2, init="forgy"), "init must be 'k-means"),
    (lambda x: lacuna.kcluster(x, 13), "more than the 12 items"),
])
def test_bad_centroids_and_starts_say_what_to_fix(gappy, call, message):
    with pytest.raises(ValueError, match=message):
        call(gappy)


def test_single_moves_give_the_same_bits_for_columns_and_threads():
    x, _ = blobs([[0, 0, 0], [3, 3, 0], [0, 3, 3], [3, 0, 3], [1, 1, 1]], 300, 6, spread=1.5)
    rows = lacuna.kcluster(x, 5, passes=4, random_state=3, n_threads=1)
    lloyd = lacuna.kcluster(x, 5, passes=4, random_state=3, n_threads=1, single_moves=False)
    assert rows.error <= lloyd.error
    for other in (lacuna.kcluster(x.T, 5, axis=1, passes=4, random_state=3, n_threads=1),
                  lacuna.kcluster(x, 5, passes=4, random_state=3, n_threads=7)):
        assert np.array_equal(other.labels, rows.labels)
        assert other.error == rows.error and other.found == rows.found
@pytest.mark.parametrize("metric", ["e", "b", "c"])
def test_partial_sums_are_the_assignment_and_item_order_sums(metric):
    # One step over a block: the labels of assign (or, from current labels,
    # of a move only to a strictly nearer centroid), and numpy's bincount
    # sums, which add each cluster's values one item after another.
    from lacuna.assignment import partial_sums
    rng = np.random.default_rng(8)
    x = rng.normal(size=(500, 6)) * 1e3
    x[rng.random(x.shape) < 0.1] = np.nan
    centroids = rng.normal(size=(4, 6)) * 1e3
    centroids[3] = centroids[1]  # two equal centroids: ties
    centroids[2, 4] = np.nan
    w = np.array([1.0, 0.5, 2.0, 1.0, 0.25, 3.0])
    table = lacuna.distances_to(x, centroids, metric=metric, weights=w)
    current = np.arange(500) % 4
    own = table[np.arange(500), current]
    stay = own <= table.min(axis=1)
    for given, want in [(None, lacuna.assign(x, centroids, metric=metric, weights=w)[0]),
                        (current, np.where(stay, current, np.argmin(table, axis=1)))]:
        labels, distances, sums, counts, members = partial_sums(
            x, centroids, metric=metric, weights=w, current=given)
        assert np.array_equal(labels, want)
        assert np.array_equal(distances, table[np.arange(500), labels])
        present = ~np.isnan(x)
        bins = (labels[:, None] * 6 + np.arange(6)).ravel()
        want_sums = np.bincount(bins, np.where(present, x, 0.0).ravel(), minlength=24)
        assert sums.tobytes() == want_sums.reshape(4, 6).tobytes()
        assert np.array_equal(counts, np.bincount(bins, present.ravel(), minlength=24)
                              .reshape(4, 6))
        assert np.array_equal(members, np.bincount(labels, minlength=4))
    assert np.any(stay & (current == 3) & (table[:, 1] == table[:, 3]))
