"""What the package accepts, what it refuses, and that the caller's arrays
never change."""
import re

import numpy as np
import pytest

import lacuna
from conftest import needs

ALL_11 = needs("CLibSetrandomstate", "CLibHierarchicalTree", "CLibGetdistancematrix")

# Every analysis that takes a data matrix, as name -> call(data, **options).
CALLS = {
    "distance_matrix": lambda x, **o: lacuna.distance_matrix(x, metric="c", **o),
    "item_weights": lambda x, **o: lacuna.item_weights(x, cutoff=3.0, **o),
    "centroids": lambda x, **o: lacuna.centroids(x, np.arange(len(x)) % 3, method="median",
                                                 **o).values,
    "kcluster": lambda x, **o: lacuna.kcluster(x, 3, passes=3, random_state=1, **o).labels,
    "kmedoids": lambda x, **o: lacuna.kmedoids(x, 3, passes=3, random_state=1, **o).labels,
    "cluster_distance": lambda x, **o: lacuna.cluster_distance(x, [0, 1], [2, 3], **o),
    "tree": lambda x, **o: lacuna.tree(x, **o).raw_heights,
    "som": lambda x, **o: lacuna.som(x, (2, 2), iterations=200, random_state=1,
                                     **o).cells,
    "adjust": lambda x, **o: lacuna.adjust(x, **o),
}
ADJUST = dict(log2=True, center_rows="mean", center_columns="median",
              normalize_rows=True)


@ALL_11
@pytest.mark.parametrize("name", sorted(CALLS))
def test_nan_and_an_explicit_mask_agree_and_nothing_changes(gappy, name):
    x = np.abs(gappy) + 1.0
    holes = np.isnan(x)
    filled = np.where(holes, 1234.5, x)
    kept_x, kept_filled = x.copy(), filled.copy()
    mask = ~holes
    kept_mask = mask.copy()
    with_nan = CALLS[name](x, **ADJUST)
    with_mask = CALLS[name](filled, mask=mask, **ADJUST)
    np.testing.assert_array_equal(with_nan, with_mask)
    assert np.array_equal(x, kept_x, equal_nan=True)
    assert np.array_equal(filled, kept_filled) and np.array_equal(mask, kept_mask)


def test_pca_leaves_the_callers_array_alone(iris):
    x = iris.copy()
    lacuna.pca(x)
    assert np.array_equal(x, iris)


@ALL_11
def test_columns_as_items_equal_the_transpose(gappy):
    for name in ("distance_matrix", "item_weights", "kcluster", "tree"):
        np.testing.assert_array_equal(CALLS[name](gappy, axis=1), CALLS[name](gappy.T.copy()))


@needs("CLibHierarchicalTree")
def test_dataframes_lists_and_masked_arrays(gappy):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(gappy, index=[f"item {i}" for i in range(12)],
                             columns=list("abcde"))
    tree = lacuna.tree(frame)
    assert tree.names == list(frame.index)
    assert lacuna.tree(frame, axis=1).names == list("abcde")
    assert np.array_equal(tree.raw_heights, lacuna.tree(gappy.tolist()).raw_heights)
    masked = np.ma.masked_invalid(np.where(np.isnan(gappy), 99.0, gappy))
    masked[np.isnan(gappy)] = np.ma.masked
    assert np.array_equal(tree.raw_heights, lacuna.tree(masked).raw_heights)
    nullable = frame.astype("Float64")
    assert np.array_equal(tree.raw_heights, lacuna.tree(nullable).raw_heights)


def test_codes_and_names_select_the_same_measure(gappy):
    pairs = [("e", "mean-squared"), ("b", "mean-absolute"), ("c", "pearson"), ("a", "abs_pearson"),
             ("u", "cosine"), ("x", "Abs-Uncentered"), ("s", "spearman"), ("k", "kendall")]
    for letter, name in pairs:
        assert (lacuna.cluster_distance(gappy, [0], [1, 2], method="v", metric=letter)
                == lacuna.cluster_distance(gappy, [0], [1, 2], method="average", metric=name))


@pytest.mark.parametrize("call, message", [
    (lambda x: lacuna.kcluster(x, 13), "more than the 12 items"),
    (lambda x: lacuna.kcluster(x, 0), "at least 1"),
    (lambda x: lacuna.kcluster(x, 2, metric="Q"), "unknown metric 'Q'"),
    (lambda x: lacuna.som(x, metric="euclidean"), "not available for this analysis"),
    (lambda x: lacuna.kcluster(x, 2, method="average"), "unknown k-cluster method"),
    (lambda x: lacuna.kcluster(x, 2, weights=[1, 2]), "weights has 2 entries; there are 5"),
    (lambda x: lacuna.kcluster(x, 2, weights=[1, 1, np.nan, 1, 1]), "weights[2] is nan"),
    (lambda x: lacuna.tree(x, weights=[1, -1, 1, 1, 1]), "weights[1] is -1.0: feature weights "
     "must be finite numbers >= 0"),
    (lambda x: lacuna.distance_matrix(x, weights=[np.inf, 1, 1, 1, 1]), "weights[0] is inf"),
    (lambda x: lacuna.som(x, weights=[0] * 5), "the weights are all 0"),
    (lambda x: lacuna.kcluster(with_value(x, 3, 1, np.inf), 2), "row 3, column 1 is inf"),
    (lambda x: lacuna.tree([[1, 2], [float("1e999"), 3]]), "row 1, column 0 is inf"),
    (lambda x: lacuna.kmedoids(with_value(x, 0, 4, -np.inf), 2, axis=1),
     "row 0, column 4 is -inf"),
    (lambda x: lacuna.distance_matrix(with_value(x, 5, slice(None), np.nan)),
     "row 5 has no present value"),
    (lambda x: lacuna.tree(with_value(x, slice(None), 2, np.nan), axis=1),
     "column 2 has no present value"),
    (lambda x: lacuna.kcluster(with_value(x, slice(None), 2, np.nan), 2),
     "column 2 has no present value"),
    (lambda x: lacuna.som(with_value(x, 7, slice(None), -1.0), log2=True),
     "row 7 has no present value after log2"),
    (lambda x: lacuna.cluster_distance(with_value(x, 0, slice(None), np.nan), [0], [1]),
     "row 0 has no present value"),
    (lambda x: lacuna.tree(np.full((3, 2), np.nan), drop_empty=True), "no present value"),
    (lambda x: lacuna.som(x, tau=np.nan), "tau (the initial learning rate) must be a finite"),
    (lambda x: lacuna.som(x, tau=np.inf), "finite number > 0, not inf"),
    (lambda x: lacuna.som(x, tau=-1), "finite number > 0, not -1"),
    (lambda x: lacuna.som(x, tau=0), "finite number > 0, not 0"),
    (lambda x: lacuna.kcluster(x, 2, passes=2**31), "passes = 2147483648 is more than"),
    (lambda x: lacuna.kmedoids(x, 2, init="assignment", passes=0), "passes must be at least 1"),
    (lambda x: lacuna.item_weights(x, cutoff=np.inf), "cutoff must be a finite number"),
    (lambda x: lacuna.tree_from_distances([1.0, np.nan, 2.0]),
     "distance between items 0 and 2 is NaN"),
    (lambda x: lacuna.kmedoids_from_distances([[0, 1, 2], [1, 0, -3], [2, -3, 0]], 2),
     "distance between items 1 and 2 is -3.0; distances must be finite and >= 0"),
    (lambda x: lacuna.medoids([1.0, 2.0, np.inf], [0, 0, 1]), "items 1 and 2 is inf"),
    (lambda x: lacuna.kcluster(x, 2, mask=np.ones((3, 3))), "mask has shape"),
    (lambda x: lacuna.kcluster(x, 2, axis=2), "axis must be 0"),
    (lambda x: lacuna.kcluster(x, 2, center_rows="mode"), "center_rows must be"),
    (lambda x: lacuna.kcluster(x, 3, initial=[0] * 12), "must use each of the 3 clusters"),
    (lambda x: lacuna.kcluster(x[0], 2), "must be 2-D"),
    (lambda x: lacuna.kcluster([[1, "a"]], 1), "2-D array of numbers"),
    (lambda x: lacuna.kmedoids(x[:1], 1), "at least 2 items"),
    (lambda x: lacuna.tree(x, method="x"), "unknown linkage method"),
    (lambda x: lacuna.tree(x[:1]), "at least 2 items"),
    (lambda x: lacuna.som(x, (0, 3)), "at least 1 x 1"),
    (lambda x: lacuna.centroids(x, [0, 1]), "one cluster number per item"),
    (lambda x: lacuna.centroids(x, [0] * 11 + [-1]), "labels must lie in"),
    (lambda x: lacuna.cluster_distance(x, [], [1]), "group1 is empty"),
    (lambda x: lacuna.cluster_distance(x, [0], [12]), "outside 0 .. 11"),
    (lambda x: lacuna.cluster_distance(x, [0], [1], method="q"), "unknown group distance"),
    (lambda x: lacuna.pca(x), "is missing"),
    (lambda x: lacuna.medoids(np.ones((3, 4)), [0, 0, 0]), "N x N"),
    (lambda x: lacuna.medoids([[0, 1], [2, 0]], [0, 0]), "not symmetric"),
    (lambda x: lacuna.kmedoids_from_distances(np.ones(4), 2), "N (N - 1) / 2"),
    (lambda x: lacuna.kmedoids_from_distances(np.ones((3, 4)), 2), "N x N"),
    (lambda x: lacuna.kmedoids_from_distances([0.5, np.nan, 1.0], 2), "is NaN (missing)"),
    (lambda x: lacuna.kmedoids_from_distances(np.ones(3), 4), "more than the 3 items"),
    (lambda x: lacuna.kmedoids_from_distances(np.ones(3), 2, names=["a"]), "one name per"),
    (lambda x: lacuna.kmedoids(x, 0), "at least 1"),
    (lambda x: lacuna.kmedoids(x, 13), "more than the 12 items"),
    (lambda x: lacuna.kmedoids(x, 2, init="k-means++"), "unknown k-medoids init"),
    (lambda x: lacuna.kmedoids(x, 2, init="random", passes=0), "passes must be at least 1"),
    (lambda x: lacuna.kcluster(x, 2, random_state=1.5), "random_state must be an int"),
    (lambda x: lacuna.kcluster(x, 2, n_threads=0), "n_threads must be"),
])
def test_bad_arguments_are_value_errors_that_say_what_to_fix(gappy, call, message):
    kept = gappy.copy()
    with pytest.raises(ValueError, match=re.escape(message)):
        call(gappy)
    assert np.array_equal(gappy, kept, equal_nan=True)


def with_value(x, rows, columns, value):
    out = x.copy()
    out[rows, columns] = value
    return out


@ALL_11
@pytest.mark.parametrize("axis", [0, 1])
def test_drop_empty_leaves_out_what_has_no_value_and_says_which(gappy, axis):
    x = gappy.copy()
    x[[2, 6], :] = np.nan
    x[:, 3] = np.nan
    rows, columns = [0, 1, 3, 4, 5, 7, 8, 9, 10, 11], [0, 1, 2, 4]
    data = x if axis == 0 else x.T  # the items are the same rows of gappy either way
    with pytest.warns(lacuna.EmptyDropped) as caught:
        tree = lacuna.tree(data, axis=axis, drop_empty=True, weights=[1, 2, 3, 4, 5])
    expected = lacuna.tree(gappy[np.ix_(rows, columns)], weights=[1, 2, 3, 5])
    np.testing.assert_array_equal(tree.raw_heights, expected.raw_heights)
    assert tree.names == [str(i) for i in rows]
    message = str(caught[0].message)
    assert message.endswith("rows 2, 6 and column 3" if axis == 0 else "row 3 and columns 2, 6")


def test_an_infinite_value_under_the_mask_is_missing(gappy):
    x = with_value(gappy, 3, 1, np.inf)
    mask = ~np.isnan(x)
    mask[3, 1] = False
    np.testing.assert_array_equal(lacuna.distance_matrix(x, mask=mask),
                                  lacuna.distance_matrix(with_value(gappy, 3, 1, np.nan)))


def test_the_librarys_own_correlation_matrix_is_taken_back():
    # Nearly collinear items: 1 - r rounds a few ulps below 0.
    rng = np.random.default_rng(3)
    base = rng.normal(size=8)
    x = np.vstack([base, base * 2.0 + 1e-9, -base, rng.normal(size=8), rng.normal(size=8)])
    d = lacuna.distance_matrix(x, metric="c", condensed=True)
    tree = lacuna.tree_from_distances(d, method="average")
    assert tree.n_items == 5
    with pytest.raises(ValueError, match="is -0.5"):
        lacuna.tree_from_distances(np.where(d == d.max(), -0.5, d), method="average")
