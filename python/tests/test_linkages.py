"""The linkages against scipy's linkage and optimal_leaf_ordering."""
import itertools

import numpy as np
import pytest
from scipy.cluster import hierarchy
from scipy.spatial.distance import pdist, squareform

import lacuna
from lacuna import _codes
from conftest import needs

METHODS = ["single", "complete", "average", "weighted", "centroid", "median", "ward"]


def joins(z):
    """Each row's two children as a set, its height and size: Z without the
    child order."""
    return [(frozenset(row[:2].astype(int).tolist()), row[2], int(row[3])) for row in z]


def assert_same_linkage(z, reference):
    got, want = joins(z), joins(reference)
    assert [g[0] for g in got] == [w[0] for w in want]
    assert [g[2] for g in got] == [w[2] for w in want]
    assert np.array([g[1] for g in got]) == pytest.approx(
        np.array([w[1] for w in want]), rel=1e-12, abs=1e-14)


@needs("CLibLinkagetreefromdistances")
@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("shape", [(2, 3), (7, 2), (60, 4), (150, 3)])
def test_from_distances_equals_scipy(method, shape):
    rng = np.random.default_rng(shape[0])
    y = pdist(rng.normal(size=shape))
    tree = lacuna.tree_from_distances(y, method=method)
    z = tree.linkage
    z[:, 2] = tree.raw_heights  # centroid and median may invert
    assert_same_linkage(z, hierarchy.linkage(y, method))
    assert hierarchy.is_valid_linkage(tree.linkage)


@needs("CLibLinkagetree")
@pytest.mark.parametrize("method", ["centroid", "median"])
def test_centroid_and_median_from_data_are_scipys_on_complete_data(iris, method):
    # 'e' is the mean of squared differences: F times it is the square of
    # scipy's Euclidean distance, and profiles give scipy's joins
    x = iris[::2]
    tree = lacuna.tree(x, method=method, metric="e")
    z = tree.linkage
    z[:, 2] = np.sqrt(tree.raw_heights * x.shape[1])
    assert_same_linkage(z, hierarchy.linkage(x, method))


@needs("CLibLinkagetree")
@pytest.mark.parametrize("method", ["centroid", "median", "ward"])
def test_profile_linkages_with_euclidean_are_scipys(method):
    # Untied data: with ties (iris repeats rows) merges at one height may
    # come in another order than scipy's.
    x = np.random.default_rng(8).normal(size=(75, 4))
    tree = lacuna.tree(x, method=method, metric="E")
    z = tree.linkage
    z[:, 2] = tree.raw_heights
    assert_same_linkage(z, hierarchy.linkage(x, method))


@needs("CLibLinkagetree", "CLibLinkagetreefromdistances")
def test_weighted_from_data_is_the_tree_of_its_distance_matrix(gappy):
    from_data = lacuna.tree(gappy, method="weighted", metric="b")
    d = lacuna.distance_matrix(gappy, metric="b", condensed=True)
    from_matrix = lacuna.tree_from_distances(d, method="weighted")
    assert np.array_equal(from_data.children, from_matrix.children)
    assert np.array_equal(from_data.raw_heights, from_matrix.raw_heights)


def leaf_cost(order, square):
    return float(sum(square[a, b] for a, b in zip(order[:-1], order[1:])))


@needs("CLibOptimalleaforder")
@pytest.mark.parametrize("method", ["average", "complete", "ward"])
def test_optimal_leaf_ordering_is_at_least_as_good_as_scipys(method):
    rng = np.random.default_rng(4)
    for n in (2, 5, 8, 40):
        y = pdist(rng.normal(size=(n, 3)))
        square = squareform(y)
        tree = lacuna.tree_from_distances(y, method=method)
        ordered = lacuna.optimal_leaf_ordering(tree, y)
        assert np.array_equal(ordered.raw_heights, tree.raw_heights)
        assert [frozenset(r) for r in ordered.children.tolist()] == \
            [frozenset(r) for r in tree.children.tolist()]
        theirs = hierarchy.leaves_list(hierarchy.optimal_leaf_ordering(tree.linkage, y))
        assert leaf_cost(ordered.leaves(), square) <= leaf_cost(theirs, square) + 1e-12
        if n <= 8:  # every order the tree allows
            best = min(leaf_cost(flipped(tree, flips).leaves(), square)
                       for flips in itertools.product([0, 1], repeat=n - 1))
            assert leaf_cost(ordered.leaves(), square) == pytest.approx(best, rel=1e-12)


def flipped(tree, flips):
    children = tree.children.copy()
    for k, flip in enumerate(flips):
        if flip:
            children[k] = children[k, ::-1]
    return lacuna.Tree(children, tree.raw_heights, keep_child_order=True)


@needs("CLibOptimalleaforder")
def test_optimal_leaf_ordering_checks_its_arguments():
    tree = lacuna.tree_from_distances(np.arange(1.0, 4.0), method="average")
    with pytest.raises(ValueError, match="4 items, the tree 3"):
        lacuna.optimal_leaf_ordering(tree, np.ones(6))
    with pytest.raises(ValueError, match="lacuna Tree"):
        lacuna.optimal_leaf_ordering(np.zeros((2, 4)), np.ones(3))


@needs("CLibLinkagetreefromcondensed")
@pytest.mark.parametrize("method", METHODS)
def test_condensed_and_square_and_ragged_give_one_tree(method):
    """From a condensed vector or a square matrix, with tied distances: the
    trees of the ragged exports bit for bit (CLibTreefromdistances's child
    order for single, complete and average, CLibLinkagetreefromdistances's
    for the others)."""
    from lacuna import _arrays, _library
    rng = np.random.default_rng(5)
    y = rng.integers(1, 5, size=180 * 179 // 2).astype(float)
    code = _codes.code(method, _codes.TREE_METHODS, "linkage method")
    ragged = _arrays.Distances(y)
    old = _library.export("CLibLinkagetreefromdistances" if code in "cwqd"
                          else "CLibTreefromdistances")
    children, raw = np.zeros((179, 2), dtype=np.int32), np.zeros(179)
    keep = []
    assert old(180, ragged.rows(), code.encode(), _arrays.row_pointers(children, keep),
               _arrays.address(raw)) == 1
    for given in (y, squareform(y)):
        tree = lacuna.tree_from_distances(given, method=method, n_threads=2)
        assert np.array_equal(tree.children, children)
        assert np.array_equal(tree.raw_heights.view(np.uint64), raw.view(np.uint64))


def _scipy_fixtures():
    try:
        from scipy.cluster.tests import hierarchy_test_data
    except ImportError:  # a scipy installed without its tests
        pytest.skip("scipy's hierarchy test data is not installed")
    return hierarchy_test_data


@pytest.mark.parametrize("method", ["single", "complete", "average", "weighted"])
def test_scipys_published_ytdist_linkages_row_for_row(method):
    data = _scipy_fixtures()
    z = lacuna.tree_from_distances(data.ytdist, method=method).linkage
    want = getattr(data, "linkage_ytdist_" + method)
    assert np.array_equal(z[:, [0, 1, 3]], want[:, [0, 1, 3]])
    assert z[:, 2] == pytest.approx(want[:, 2], rel=1e-9)  # the fixture's digits


@pytest.mark.parametrize("method", ["centroid", "median", "ward"])
def test_scipys_published_x_linkages_row_for_row(method):
    data = _scipy_fixtures()
    tree = lacuna.tree(data.X, method=method, metric="euclidean")
    z = tree.linkage
    want = getattr(data, "linkage_X_" + method)
    assert np.array_equal(z[:, [0, 1, 3]], want[:, [0, 1, 3]])
    assert tree.raw_heights == pytest.approx(want[:, 2], rel=1e-7)  # the fixture's digits


@pytest.mark.parametrize("z_name, make", [
    ("linkage_ytdist_single_olo", lambda d: (lacuna.tree_from_distances(d.ytdist, method="single"),
                                             d.ytdist)),
    ("linkage_X_ward_olo", lambda d: (lacuna.tree(d.X, method="ward", metric="euclidean"),
                                      pdist(d.X))),
])
def test_scipys_published_optimal_leaf_orderings(z_name, make):
    data = _scipy_fixtures()
    tree, distances = make(data)
    ordered = lacuna.optimal_leaf_ordering(tree, distances)
    want = getattr(data, z_name)
    assert np.array_equal(ordered.linkage[:, [0, 1, 3]], want[:, [0, 1, 3]])
