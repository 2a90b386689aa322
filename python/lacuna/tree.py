"""Hierarchical clustering: the tree as the library builds it."""
import numpy as np

from . import _arrays, _codes, _library
from ._common import Call
from ._common_doc import fill
from ._session import session


class Tree:
    """A binary tree of N items joined in N - 1 steps.

    Attributes
    ----------
    children : ndarray of int, shape (N - 1, 2)
        The two children of each node as built: an item is 0 .. N - 1, the
        node at row k is -(k + 1). A node refers only to earlier rows; the
        last row is the root.
    raw_heights : ndarray of float64, shape (N - 1,)
        The linkage distance of each join, as computed (centroid linkage can
        join below an earlier join: an inversion).
    heights : ndarray of float64, shape (N - 1,)
        Monotone heights: each raised to the largest height below it, so a
        parent is never lower than its children.
    counts : ndarray of int, shape (N - 1,)
        The items under each node.
    names : list of str
        The item names.
    method, metric : str or None
        The linkage method and distance measure codes it was built with.
    keep_child_order : bool, default False
        Keep each join's children in the order given (as
        :func:`optimal_leaf_ordering` returns them) instead of scipy's
        smaller number first.
    """

    def __init__(self, children, raw_heights, names=None, method=None, metric=None,
                 keep_child_order=False):
        children = np.asarray(children, dtype=np.intp).reshape(-1, 2)
        # A tree as built puts the smaller number first in Z, as scipy's
        # linkage does; a tree whose children were flipped into an order (the
        # optimal leaf order) keeps them as given, as scipy's
        # optimal_leaf_ordering does.
        self.keep_child_order = bool(keep_child_order)
        n = children.shape[0] + 1
        self.children = children
        self.raw_heights = np.asarray(raw_heights, dtype=np.float64).copy()
        self.n_items = n
        self.names = list(names) if names is not None else [str(i) for i in range(n)]
        if len(self.names) != n:
            raise ValueError(f"{len(self.names)} names for {n} items")
        self.method, self.metric = method, metric
        # Monotone heights and leaf counts, join by join (a join's children
        # come before it), on Python numbers: indexing numpy arrays item by
        # item took most of the time of a large tree's wrapping.
        heights = self.raw_heights.tolist()
        counts = [0] * (n - 1)
        for k, pair in enumerate(children.tolist()):
            for child in pair:
                if child < 0:
                    if heights[-child - 1] > heights[k]:
                        heights[k] = heights[-child - 1]
                    counts[k] += counts[-child - 1]
                else:
                    counts[k] += 1
        self.heights = np.array(heights, dtype=np.float64)
        self.counts = np.array(counts, dtype=np.intp)

    def __len__(self):
        return self.n_items

    def __repr__(self):
        return (f"Tree({self.n_items} items, method={self.method!r}, metric={self.metric!r}, "
                f"root height {self.heights[-1] if self.n_items > 1 else 0.0:.6g})")

    @property
    def linkage(self):
        """scipy's linkage matrix Z, shape (N - 1, 4).

        Columns: the two children (item i as i, the node of row k as N + k),
        the smaller number first as in scipy's own Z; the monotone height
        (negative rounding residue clamped to 0) and the number of items
        below. The rows are the joins in the order the library made them:
        ascending heights for single, complete and average linkage, where
        joins at equal heights come in the library's tie order (see the
        header beside the tree exports), which may differ from the order
        scipy's algorithms find them in. scipy's ``dendrogram``,
        ``fcluster``, ``leaders``, ``cophenet`` and ``is_valid_linkage``
        accept it as it is.
        """
        n = self.n_items
        z = np.empty((n - 1, 4))
        renumbered = np.where(self.children < 0, n - 1 - self.children, self.children)
        z[:, :2] = renumbered if self.keep_child_order else np.sort(renumbered, axis=1)
        z[:, 2] = np.maximum(self.heights, 0.0)
        z[:, 3] = self.counts
        return z

    Z = linkage

    def _drawn(self, row):
        """The children of node `row` in the order scipy draws them: the one
        with the smaller number in Z (item i as i, node row k as N + k)
        first, which puts an item before a node."""
        left, right = self.children[row]
        n = self.n_items
        if self.keep_child_order:
            return left, right
        if (left if left >= 0 else n - 1 - left) > (right if right >= 0 else n - 1 - right):
            return right, left
        return left, right

    def _walk(self, split):
        """Subtrees in left-to-right order; `split(k)` says whether node row
        k is opened into its children. Yields (root, leaves)."""
        n = self.n_items
        if n == 1:
            yield 0, [0]
            return
        stack = [-(n - 1)]
        while stack:
            top = stack.pop()
            if top < 0 and split(-top - 1):
                left, right = self._drawn(-top - 1)
                stack.append(right)
                stack.append(left)
            else:
                yield top, self._leaves_under(top)

    def _leaves_under(self, node):
        leaves, stack = [], [node]
        while stack:
            top = stack.pop()
            if top >= 0:
                leaves.append(int(top))
            else:
                left, right = self._drawn(-top - 1)
                stack.append(right)
                stack.append(left)
        return leaves

    def leaves(self):
        """The items in the order a dendrogram draws them (in each node the
        child with the smaller number in Z first).

        Returns
        -------
        ndarray of int
            The same order as scipy's ``leaves_list(Z)``.
        """
        if self.n_items == 1:
            return np.zeros(1, dtype=np.intp)
        return np.asarray(self._leaves_under(-(self.n_items - 1)), dtype=np.intp)

    def cut(self, k=None, *, height=None):
        """Flat clusters from the tree.

        Parameters
        ----------
        k : int, optional
            Exactly k clusters: the k - 1 highest joins are undone (by
            monotone height; of equal heights the later join first).
        height : float, optional
            Instead of k: undo every join higher than `height`, so that the
            items of a cluster are joined at `height` or below (scipy's
            ``fcluster(Z, height, 'distance')``).

        Returns
        -------
        ndarray of int
            The cluster of each item, 0 .. k - 1, numbered in leaf order (the
            cluster of the first leaf is 0). The partition is the one of
            ``fcluster(Z, k, 'maxclust')`` when the heights have no ties,
            and of ``fcluster(Z, height, 'distance')``; scipy numbers the
            clusters in another order.
        """
        n = self.n_items
        if (k is None) == (height is None):
            raise ValueError("give either k or height")
        if k is not None:
            if isinstance(k, bool) or not hasattr(k, "__index__"):
                raise ValueError(f"k must be an int, not {k!r}")
            k = k.__index__()
            if not 1 <= k <= n:
                raise ValueError(f"k = {k} clusters: the tree has {n} items")
            order = np.lexsort((np.arange(n - 1), self.heights))[::-1]
            undone = np.zeros(n - 1, dtype=bool)
            undone[order[: k - 1]] = True
        else:
            undone = self.heights > float(height)
        labels = np.empty(n, dtype=np.intp)
        for label, (_, leaves) in enumerate(self._walk(lambda row: undone[row])):
            labels[leaves] = label
        return labels

    def newick(self, names=None):
        """The tree in Newick format, with branch lengths.

        A branch is the difference of the monotone heights of its two ends
        (0 for leaves); names that hold spaces or Newick's punctuation are
        quoted.

        Parameters
        ----------
        names : list of str, optional
            Item names (default: the tree's).

        Returns
        -------
        str
        """
        names = self.names if names is None else list(names)
        n = self.n_items
        if n == 1:
            return _quote(names[0]) + ";"
        text = {}

        def label(child, parent_height):
            if child >= 0:
                return f"{_quote(names[child])}:{_length(parent_height)}"
            row = -child - 1
            return f"{text.pop(row)}:{_length(parent_height - self.heights[row])}"

        for row in range(len(self.children)):
            left, right = self._drawn(row)
            h = self.heights[row]
            text[row] = f"({label(left, h)},{label(right, h)})"
        return text[n - 2] + ";"


def _length(value):
    value = float(value)
    return repr(value if value > 0 else 0.0)


_NEWICK_SPECIAL = set(" \t\n()[]':;,")


def _quote(name):
    name = str(name)
    if name and not (_NEWICK_SPECIAL & set(name)):
        return name
    return "'" + name.replace("'", "''") + "'"


def _from_library(n, fill_tables, names, method, metric):
    children = np.zeros((max(n - 1, 1), 2), dtype=np.int32)
    raw = np.zeros(max(n - 1, 1))
    keep = []
    status = fill_tables(_arrays.row_pointers(children, keep), _arrays.address(raw))
    if status == 0:
        raise ValueError(f"the library refused method {method!r} or metric {metric!r}")
    if status != 1:
        raise MemoryError("the library ran out of memory for the tree")
    return Tree(children[: n - 1], raw[: n - 1], names, method, metric)


@fill
def tree(data, *, method="average", mask=None, weights=None, metric="euclidean", axis=0,
         log2=False, center_rows=None, center_columns=None, normalize_rows=False,
         normalize_columns=False, n_threads=None, drop_empty=False):
    """Hierarchical clustering of the items.

    Parameters
    ----------
{input}
    method : str, default 'average'
        The linkage: 'single' (the shortest distance between members),
        'complete' (the longest), 'average' (UPGMA, the mean pairwise
        distance), 'weighted' (WPGMA, the mean of the two parts'
        distances), 'centroid' (the distance between the clusters' mean
        profiles), 'median' (WPGMC, between the midpoints of the parts'
        profiles), 'ward' (the centroid distance times
        sqrt(2 n_x n_y / (n_x + n_y))). Centroid, median and Ward keep one
        profile per cluster (memory N x features, no distance matrix); with
        the Euclidean measure on complete data their heights are scipy's.
        The default is scipy's and R's most used linkage.
{weights}
{peer_metric}
{adjust}
{threads}
{empty}

    Returns
    -------
    Tree
        The joins as built, with raw and monotone heights (absolute
        distances, never scaled), a scipy linkage matrix, cuts and Newick.
        With 'euclidean', 'sqeuclidean' or 'cityblock' the heights are
        scipy's ``linkage(pdist(data, metric), method)`` on complete data and
        R's ``hclust(dist(data))`` with missing values.
    """
    code = _codes.code(method, _codes.TREE_METHODS, "linkage method")
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty, metrics=_codes.METRICS)
    call.require_items(2, "a tree")
    # The 1.2 export builds every linkage under every measure (single linkage
    # without a distance matrix); the 1.1 export keeps the trees of the
    # library's own measures under the four linkages it has.
    linkage_tree = code in _codes.LINKAGE_TREE_METHODS or call.metric in _codes.PEER_METRICS
    build = _library.export("CLibLinkagetree" if linkage_tree else "CLibHierarchicalTree")
    with session(n_threads=n_threads):
        return _from_library(
            call.item_count,
            lambda children, raw: build(
                *call.args, _arrays.address(call.weights), call.metric_byte,
                code.encode(), call.matrix.transpose, call.row_adjust,
                call.column_adjust, children, raw),
            call.names(), code, call.metric)


def tree_from_distances(distances, *, method="average", names=None, n_threads=None):
    """Hierarchical clustering of a distance matrix the caller has.

    Parameters
    ----------
    distances : array_like
        A square symmetric N x N matrix or a condensed vector in scipy's
        order. It is only read: a float64 condensed vector goes to the
        library as it is, which works on one copy of it (N (N - 1) / 2
        doubles; none for single linkage); a square matrix is condensed
        first.
    method : str, default 'average'
        As for :func:`tree`: 'single', 'complete', 'average', 'weighted',
        'centroid', 'median' or 'ward', by scipy's Lance-Williams updates
        (centroid, median and Ward on the squared distances, meant for
        Euclidean ones, the heights their square roots: scipy's
        ``linkage`` of the same distances).
    names : list of str, optional
        Item names.
    n_threads : int, optional
        Threads the library may use (default: the cores available).

    Returns
    -------
    Tree
        For a matrix from :func:`distance_matrix`, the same tree as
        :func:`tree` on the same data, bit for bit.
    """
    code = _codes.code(method, _codes.TREE_METHODS, "linkage method")
    matrix = _arrays.CondensedDistances(distances)
    n = matrix.item_count
    if n < 2:
        raise ValueError(f"a tree needs at least 2 items; the distances hold {n}")
    build = _library.export("CLibLinkagetreefromcondensed")
    with session(n_threads=n_threads):
        built = _from_library(
            n, lambda children, raw: build(n, matrix.address(), code.encode(), children, raw),
            names, code, None)
    if code in ("m", "a"):
        # Complete and average linkage have always kept CLibTreefromdistances's
        # child order, the one tree() gives; the condensed export puts the
        # part with the smaller item first, the same joins.
        built.children = _slot_order(built.children)
    return built


def _slot_order(children):
    """Each node's children as the stored-matrix join loop held them: the
    part in the higher slot first.  The loop's slots are replayed from the
    joins: item i starts in slot i; a join leaves the joined cluster in the
    lower of its parts' slots and moves the last slot's cluster into the
    higher one."""
    rows = children.tolist()
    n = len(rows) + 1
    slot_of = list(range(2 * n - 1))  # clusters: items 0 .. n-1, node k as n + k
    in_slot = list(range(n))
    for k, (left, right) in enumerate(rows):
        a = left if left >= 0 else n - 1 - left
        b = right if right >= 0 else n - 1 - right
        higher, lower = max(slot_of[a], slot_of[b]), min(slot_of[a], slot_of[b])
        if slot_of[a] < slot_of[b]:
            rows[k] = [right, left]
        in_slot[lower] = n + k
        slot_of[n + k] = lower
        last = n - 1 - k
        if higher != last:
            in_slot[higher] = in_slot[last]
            slot_of[in_slot[last]] = higher
    return np.asarray(rows, dtype=children.dtype).reshape(-1, 2)


def optimal_leaf_ordering(tree, distances):
    """The tree with its children flipped into the optimal leaf order.

    Of the 2^(N-1) leaf orders the tree allows, the one with the smallest
    sum of distances between neighbouring leaves (Bar-Joseph, Gifford and
    Jaakkola 2001), as scipy's ``optimal_leaf_ordering``. Where several
    orders cost the same, the root keeps its children's order.

    Parameters
    ----------
    tree : Tree
        The tree to reorder; it is left as it is.
    distances : array_like
        The items' distances: a square symmetric N x N matrix or a
        condensed vector in scipy's order (for a tree from data, the
        matrix of :func:`distance_matrix` under the same measure).

    Returns
    -------
    Tree
        The same joins and heights; ``leaves()`` gives the new order.
        O(N^3) time and N^2 doubles of memory.
    """
    if not isinstance(tree, Tree):
        raise ValueError("optimal_leaf_ordering takes a lacuna Tree")
    matrix = _arrays.Distances(distances)
    n = tree.n_items
    if matrix.item_count != n:
        raise ValueError(f"the distances hold {matrix.item_count} items, the tree {n}")
    if n < 2:
        return Tree(tree.children, tree.raw_heights, tree.names, tree.method, tree.metric)
    children = np.ascontiguousarray(tree.children, dtype=np.int32).copy()
    keep = []
    build = _library.export("CLibOptimalleaforder")
    with session():
        status = build(n, matrix.rows(), _arrays.row_pointers(children, keep))
    if status == 0:
        raise ValueError("the tree's children do not form a tree of its items")
    if status != 1:
        raise MemoryError("the library ran out of memory for the leaf order")
    # An order and its mirror cost the same; scipy's optimal_leaf_ordering
    # returns the one that reads the library's from the right, so every
    # join's children are swapped (its published fixtures, row for row).
    children = np.ascontiguousarray(children[:, ::-1])
    return Tree(children, tree.raw_heights, tree.names, tree.method, tree.metric,
                keep_child_order=True)
