"""What the package accepts, what it refuses, and that the caller's arrays
never change."""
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
    (lambda x: lacuna.kcluster(x, 2, metric="euclidean"), "not available for this analysis"),
    (lambda x: lacuna.kcluster(x, 2, method="average"), "unknown k-cluster method"),
    (lambda x: lacuna.kcluster(x, 2, weights=[1, 2]), "weights has 2 entries; there are 5"),
    (lambda x: lacuna.kcluster(x, 2, weights=[1, 1, np.nan, 1, 1]), "weights must be finite"),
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
    (lambda x: lacuna.kcluster(x, 2, random_state=1.5), "random_state must be an int"),
    (lambda x: lacuna.kcluster(x, 2, n_threads=0), "n_threads must be"),
])
def test_bad_arguments_are_value_errors_that_say_what_to_fix(gappy, call, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(gappy)
