"""The Tree object on its own: heights, Z, leaves, cuts and Newick."""
import numpy as np
import pytest

import lacuna
import newick

# Items 0..4; node -1 = (0, 1) at 1, node -2 = (3, 4) at 2, node -3 = (2, -1)
# at 0.5 (an inversion), root -4 = (-3, -2) at 4.
CHILDREN = [(0, 1), (3, 4), (2, -1), (-3, -2)]
RAW = [1.0, 2.0, 0.5, 4.0]
NAMES = ["a", "b", "New York", "it's", "e"]


@pytest.fixture
def tree():
    return lacuna.Tree(CHILDREN, RAW, NAMES, "c", "e")


def test_monotone_heights_counts_and_z(tree):
    assert np.array_equal(tree.raw_heights, RAW)
    assert np.array_equal(tree.heights, [1.0, 2.0, 1.0, 4.0])
    assert np.array_equal(tree.counts, [2, 2, 3, 5])
    # scipy's convention: the smaller cluster number first in each row
    assert np.array_equal(tree.linkage, [[0, 1, 1, 2], [3, 4, 2, 2], [2, 5, 1, 3],
                                         [6, 7, 4, 5]])


def test_leaves_and_cuts(tree):
    # drawn as scipy draws Z: the root's children are nodes 7 (-3) and 6
    # (-2), so (3, 4) comes first
    assert tree.leaves().tolist() == [3, 4, 2, 0, 1]
    assert tree.cut(1).tolist() == [0] * 5
    assert tree.cut(2).tolist() == [1, 1, 1, 0, 0]
    assert tree.cut(3).tolist() == [2, 2, 2, 0, 1]
    # of the equal heights 1.0 the later join (-3) is undone first
    assert tree.cut(4).tolist() == [3, 3, 2, 0, 1]
    assert tree.cut(5).tolist() == [3, 4, 2, 0, 1]
    assert tree.cut(height=1.5).tolist() == [2, 2, 2, 0, 1]
    assert tree.cut(height=0.0).tolist() == [3, 4, 2, 0, 1]
    for bad in (dict(k=0), dict(k=6), dict(), dict(k=2, height=1.0)):
        with pytest.raises(ValueError):
            tree.cut(**bad)


def test_newick_quotes_names_and_keeps_heights(tree):
    text = tree.newick()
    assert "'New York'" in text and "'it''s'" in text
    leaves, depth = newick.parse(text)
    assert leaves == [NAMES[i] for i in tree.leaves()]
    # every leaf lies at the root's height below the root
    assert all(d == pytest.approx(4.0) for d in depth.values())


def test_a_deep_chain_does_not_recurse():
    import sys
    n = 5000
    children = [(0, 1)] + [(-k, k + 1) for k in range(1, n - 1)]
    chain = lacuna.Tree(children, np.arange(1.0, n))
    text = chain.newick()
    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(30000)  # the test's reader recurses; the package does not
    try:
        leaves, _ = newick.parse(text)
    finally:
        sys.setrecursionlimit(limit)
    assert len(leaves) == n and chain.leaves().size == n and chain.cut(3).max() == 2


def test_scipy_accepts_z_with_an_inversion(tree):
    hierarchy = pytest.importorskip("scipy.cluster.hierarchy")
    assert hierarchy.is_valid_linkage(tree.linkage)
    # scipy's is_monotonic asks for heights sorted by row; parents above
    # their children is what dendrogram and fcluster need
    z = tree.linkage
    for row, (left, right) in enumerate(z[:, :2].astype(int)):
        for child in (left, right):
            assert child < 5 or z[child - 5, 2] <= z[row, 2]
    assert hierarchy.leaves_list(tree.linkage).tolist() == tree.leaves().tolist()
