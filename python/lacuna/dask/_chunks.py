"""The work done on one chunk of items.  Every function here runs on a
worker, takes numpy arrays and returns small numpy results; sums over the
items of a chunk run in item order (the library's step sums, np.bincount,
np.cumsum, which give the same bits), so a chunk's result depends only on
its own items.  A k-means step is one library call per chunk
(one.step_sums); the in-order sweep, taken only when a cluster can run
down to one item, still measures and sums in numpy."""
import numpy as np

from . import _one_machine as one


def labels_of(block, centroids, metric, weights):
    return one.assign(block, centroids, metric, weights)[0]


def cell_labels(block, cells, grid_y, metric, weights):
    flat = labels_of(block, cells, metric, weights)
    return np.stack([flat // grid_y, flat % grid_y], axis=1).astype(np.intp)


def distances_of(block, centroids, metric, weights):
    return one.distances_to(block, centroids, metric, weights)


def in_order_sum(values):
    """The sum of `values` added one after another."""
    if not len(values):
        return 0.0
    return float(np.cumsum(values, out=one.buffer("running", len(values), np.float64))[-1])


def cluster_sums(block, labels, k):
    """Per-cluster sums of the present values and their counts, (k, F) each
    (what step_sums returns beside the labels, for labels found otherwise)."""
    present = ~np.isnan(block)
    values = np.where(present, block, 0.0)
    f = block.shape[1]
    # Bin (c, j) of item i is c * F + j; raveled row by row, each bin adds
    # its items in item order.
    bins = (labels.astype(np.intp)[:, None] * f + np.arange(f)).ravel()
    sums = np.bincount(bins, weights=values.ravel(), minlength=k * f).reshape(k, f)
    counts = np.bincount(bins, weights=present.ravel().astype(np.float64),
                         minlength=k * f).reshape(k, f)
    return sums, counts


def median_summaries(block, labels, k, points):
    """Per cluster and feature, the values themselves when there are at most
    `points` of them, else `points` evenly spaced quantiles standing for an
    equal share each: lists of (values, weights)."""
    out = []
    for c in range(k):
        members = block[labels == c]
        row = []
        for j in range(block.shape[1]):
            values = members[:, j]
            values = values[~np.isnan(values)]
            if values.size <= points:
                row.append((np.sort(values), np.ones(values.size)))
            else:
                row.append((np.quantile(values, np.linspace(0.0, 1.0, points)),
                            np.full(points, values.size / points)))
        out.append(row)
    return out


def centre_statistics(block, labels, k, method, points):
    if method == "m":
        return median_summaries(block, labels, k, points)
    return cluster_sums(block, labels, k)


def first_assignment(block, centroids, k, metric, weights, saved, method, points):
    """Each item to its nearest centroid (the first on ties)."""
    labels, distances, sums, counts, sizes = one.step_sums(block, centroids, metric, weights)
    centre = median_summaries(block, labels, k, points) if method == "m" else (sums, counts)
    return labels, dict(total=in_order_sum(distances), sizes_change=sizes, centre=centre,
                        unlike_saved=0)


def _proposal(block, centroids, labels, metric, weights):
    """What each item does under the sweep when its cluster is not down to
    one item: it moves to the first nearest centroid if that is strictly
    nearer than its own."""
    d = one.distances_to(block, centroids, metric, weights)
    rows = np.arange(labels.size)
    own = d[rows, labels]
    nearest = np.argmin(d, axis=1) if labels.size else np.zeros(0, dtype=np.intp)
    best = d[rows, nearest]
    move = best < own
    return own, nearest.astype(np.int32), best, move


def lloyd_step(block, centroids, labels, k, metric, weights, saved, method, points):
    """Every item's move computed at once (one library call: the moves and
    the new clusters' sums), with what the host needs to tell whether the
    in-order sweep would have done the same.

    An item is skipped by the sweep when its cluster is down to one item as
    it is visited; skipping matters when the item would move or when its
    distance is not 0 (the total leaves it out).  For each cluster c,
    `least_before[c]` is the lowest net change of c's size over the chunk's
    items before any such member of c; with entry size S[c] the sweep and
    this step agree on the chunk when S[c] + least_before[c] >= 2 for all c.
    """
    new, distance, sums, counts, sizes = one.step_sums(block, centroids, metric, weights,
                                                       labels)
    n = labels.size
    move = np.not_equal(new, labels, out=one.buffer("move", n, np.bool_))
    matters = np.not_equal(distance, 0.0, out=one.buffer("matters", n, np.bool_))
    np.logical_or(matters, move, out=matters)
    unlike_saved = int(np.count_nonzero(np.not_equal(new, saved,
                                                     out=one.buffer("unlike", n, np.bool_))))
    centre = median_summaries(block, new, k, points) if method == "m" else (sums, counts)
    return new, dict(total=in_order_sum(distance),
                     sizes_change=sizes - np.bincount(labels, minlength=k), centre=centre,
                     unlike_saved=unlike_saved,
                     least_before=least_before(labels, new, move, matters, k))


def least_before(labels, new, move, matters, k):
    """least_before[c] (inf where no member of c matters).  A cluster's
    size changes only at the moved items, so the net change before item i
    is that after the moved items before i: a table of k rows and one
    column per moved item (plus the start), when it is small enough."""
    moved = np.flatnonzero(move)
    if k * (moved.size + 1) > 16 * labels.size + 4096:
        return _least_before_by_cluster(labels, new, move, matters, k)
    least = np.full(k, np.inf)
    columns = np.arange(1, moved.size + 1)
    change = np.zeros((k, moved.size + 1), dtype=np.int64)
    change[new[moved], columns] = 1
    change[labels[moved], columns] = -1
    np.cumsum(change, axis=1, out=change)
    n = labels.size
    moved_before = np.cumsum(move, out=one.buffer("moved_before", n, np.intp))
    np.subtract(moved_before, move, out=moved_before, casting="unsafe")
    # Row k of `seen` collects the items that do not matter.
    rows = one.buffer("rows", n, np.intp)
    np.copyto(rows, labels, casting="unsafe")
    np.putmask(rows, np.logical_not(matters, out=one.buffer("idle", n, np.bool_)), k)
    seen = np.zeros((k + 1, moved.size + 1), dtype=bool)
    seen[rows, moved_before] = True
    seen = seen[:k]
    lowest = np.where(seen, change, np.iinfo(np.int64).max).min(axis=1)
    any_seen = seen.any(axis=1)
    least[any_seen] = lowest[any_seen]
    return least


def _least_before_by_cluster(labels, new, move, matters, k):
    """least_before cluster by cluster, item by item."""
    least = np.full(k, np.inf)
    moved = np.nonzero(move)[0]
    for c in np.unique(labels[matters]):
        change = np.zeros(labels.size, dtype=np.int64)
        change[moved[new[moved] == c]] = 1
        change[moved[labels[moved] == c]] = -1
        before = np.cumsum(change) - change
        least[c] = before[(labels == c) & matters].min()
    return least


def sweep_step(block, centroids, labels, k, metric, weights, saved, method, points, sizes):
    """The in-order sweep itself over one chunk, from the cluster sizes on
    entry: the path taken for the chunks where a cluster can run down to
    one item.  Returns the labels, the statistics and the sizes on exit."""
    own, nearest, best, move = _proposal(block, centroids, labels, metric, weights)
    sizes = np.array(sizes, dtype=np.int64)
    new = labels.copy()
    distance = own.copy()
    for i in np.nonzero(move | (own != 0.0))[0]:
        c = labels[i]
        if sizes[c] == 1:
            distance[i] = 0.0
        elif move[i]:
            sizes[c] -= 1
            sizes[nearest[i]] += 1
            new[i] = nearest[i]
            distance[i] = best[i]
    return new, _step_statistics(block, new, labels, distance, k, saved, method, points,
                                 sizes=sizes)


def _step_statistics(block, new, old, distance, k, saved, method, points, **extra):
    return dict(total=in_order_sum(distance),
                sizes_change=np.bincount(new, minlength=k) - np.bincount(old, minlength=k),
                centre=centre_statistics(block, new, k, method, points),
                unlike_saved=int(np.count_nonzero(new != saved)), **extra)


def partition_total(block, labels, centroids, metric, weights):
    d = one.distances_to(block, centroids, metric, weights)
    return in_order_sum(d[np.arange(labels.size), labels])


def nearest_update(block, nearest, candidates, offset, metric, weights, squared):
    """k-means||: the D^2 of each item to its nearest candidate so far, and
    that candidate's number, after the candidates from `offset` on join."""
    d = one.distances_to(block, candidates, metric, weights)
    d2 = d if squared else d * d
    best = np.argmin(d2, axis=1)
    value = d2[np.arange(block.shape[0]), best]
    if nearest is None:
        return value, best.astype(np.int64) + offset
    d2_old, index_old = nearest
    closer = value < d2_old
    return np.where(closer, value, d2_old), np.where(closer, best + offset, index_old)


def cost_of(nearest):
    return in_order_sum(nearest[0])


def oversample(block, nearest, factor, seed):
    """k-means||: each item independently with probability min(1, factor D^2)."""
    u = np.random.default_rng(seed).random(block.shape[0])
    return block[u < factor * nearest[0]]


def candidate_counts(nearest, count):
    return np.bincount(nearest[1], minlength=count)


def medoid_totals(block, medoid_sets, metric, weights):
    return np.array([in_order_sum(one.assign(block, rows, metric, weights)[1])
                     for rows in medoid_sets])


def cell_sums(block, cells, metric, weights):
    return one.step_sums(block, cells, metric, weights)[2:4]
