"""k-means and k-medians over the chunks of a dask array.

Each step runs one task per chunk: the nearest centroid of every item and
the chunk's per-cluster statistics (sums and present counts for means,
compact value summaries for medians).  The host adds the chunks' results
in chunk order, so a run is deterministic for a given chunking and seed.

The steps follow the one-machine iteration (given a start, the same
partition):

* centroids from the current labels; every item visited in order moves to
  the first strictly nearest centroid; an item whose cluster is down to one
  item stays, so no cluster is ever emptied;
* the pass ends when the step's total does not fall below the previous
  one (keeping that step's moves), or when the labels come back to a copy
  saved before steps 0, 20, 40, 80, ...

Where the in-order rule can differ from moving all items at once: a cluster
that runs down to one item during the sweep keeps that item even if it has
a nearer centroid, and the items skipped so add nothing to the total.  Each
chunk reports the lowest size each cluster reaches before its members, so
the host knows exactly which chunks the simultaneous moves would get wrong;
from the first such chunk on, the step runs the in-order sweep chunk after
chunk, each starting from the sizes the previous one left.  That path is
serial but only taken when a cluster is about to shrink to a single item.

What remains different from one machine is rounding: the centroid sums and
the total are added chunk by chunk rather than item by item (a relative
difference of about 1e-16 per chunk), so a step whose total falls by less
than that, or an item equally near two centroids to the last bit, could go
another way.
"""
import operator

import numpy as np

import dask
import dask.array as da
from dask import delayed

from lacuna._common import check_cluster_count
from . import _chunks, _input, _starts

_MEDIAN_POINTS = 129


class KMeansResult:
    """Outcome of :func:`kmeans`.

    Attributes
    ----------
    labels : dask array of int, the cluster (0 .. k - 1) of each item
    centroids : ndarray (k, features), NaN where a cluster has no present value
    total : float, the sum of the items' distances to their centroid in the last
        step (the one-machine ``error``)
    steps : int, the iteration steps after the first assignment
    converged : bool, False when `max_steps` ended the run
    start : ndarray (k, features), the centroids the run started from
    """

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __repr__(self):
        return (f"KMeansResult(k={self.centroids.shape[0]}, total={self.total:.6g}, "
                f"steps={self.steps}, converged={self.converged})")


def _centres(statistics, k, f, method):
    """Centroids from the chunks' statistics, added in chunk order."""
    if method == "m":
        out = np.full((k, f), np.nan)
        for c in range(k):
            for j in range(f):
                values = np.concatenate([s[c][j][0] for s in statistics])
                weights = np.concatenate([s[c][j][1] for s in statistics])
                if values.size:
                    out[c, j] = _weighted_median(values, weights)
        return out
    sums = np.zeros((k, f))
    counts = np.zeros((k, f))
    for s, n in statistics:
        sums = sums + s
        counts = counts + n
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(counts > 0, sums / counts, np.nan)


def _weighted_median(values, weights):
    order = np.argsort(values, kind="stable")
    values, weights = values[order], weights[order]
    cumulative = np.cumsum(weights)
    half = cumulative[-1] / 2.0
    i = int(np.searchsorted(cumulative, half, side="left"))
    if np.isclose(cumulative[i], half, rtol=1e-12, atol=0.0) and i + 1 < values.size:
        return 0.5 * (values[i] + values[i + 1])
    return float(values[i])


def kmeans(data, k, *, init="k-means||", method="mean", metric="e", weights=None,
           random_state=None, max_steps=1000, rounds=5, oversampling=None,
           sample_size=None, check_finite=True, callback=None, progress=False):
    """k-means (or k-medians) of the rows of a dask array, chunk by chunk.

    Parameters
    ----------
    data : dask array (items x features), chunked by rows only; NaN is missing
    k : int
    init : {'k-means||', 'k-means++'} or array (k, features), default 'k-means||'
        'k-means||': Bahmani et al. (2012) scalable k-means++, `rounds`
        passes that each add about `oversampling` (default 2k) items drawn
        with probability proportional to D^2, then a weighted greedy
        k-means++ and Lloyd's iteration on those candidates (on the host).
        'k-means++': the one-machine k-means++ on a uniform sample of
        `sample_size` rows (default max(10 000, 100 k)).  An array: the
        host's centroids (NaN where a centroid has no value).
        scikit-learn's and dask-ml's defaults are k-means++ and k-means||.
    method : {'mean', 'median'}
        Mean centroids, or medians; the medians are approximate: each chunk
        sends every cluster's values when it has at most 129 of them, and
        otherwise 129 evenly spaced quantiles standing for an equal share
        each, and the centroid is the weighted median of what arrived
        (exact when no chunk has more than 129 present values of a cluster).
    metric : str, default 'e' (the weighted mean of squared differences)
    weights : array_like, optional, one weight per feature
    random_state : int or None
        Seed of the start (the same seed and chunking give the same run).
    max_steps : int, default 1000
        Steps after which the run stops unconverged.
    check_finite : bool, default True
        Refuse infinite values in a first, cheap pass.
    callback : callable(step, total), optional
        Called after every step.
    progress : bool, default False
        Show dask's progress bar (distributed scheduler) for every pass.

    Returns
    -------
    KMeansResult
        labels (dask array), centroids, total, steps, converged, start.
    """
    data = _input.items(data)
    code_metric = _input.metric(metric)
    code_method = {"mean": "a", "a": "a", "median": "m", "m": "m"}.get(method)
    if code_method is None:
        raise ValueError(f"method must be 'mean' or 'median', not {method!r}")
    n, f = data.shape
    k = check_cluster_count(k, n)
    w = _input.weights(weights, f)
    if isinstance(init, str):
        if init not in ("k-means||", "k-means++"):
            raise ValueError(f"init must be 'k-means||', 'k-means++' or centroids, not {init!r}")
        start = None
    else:
        start = _input.centroids(init, f, "init")
        if start.shape[0] != k:
            raise ValueError(f"init holds {start.shape[0]} centroids; k is {k}")
    if check_finite:
        _input.check_finite(data)
    data = data.persist()
    _show(progress, data)
    rng = _input.seed(random_state)
    if start is None:
        if init == "k-means||":
            start = _starts.kmeans_parallel(data, k, code_metric, w, rng, rounds,
                                            oversampling, progress)
        else:
            start = _starts.kmeans_plus_plus_sample(data, k, code_metric, w, rng,
                                                    sample_size)
    return _iterate(data, k, start, code_method, code_metric, w, max_steps, callback,
                    progress)


def _show(progress, *collections):
    if progress:
        from distributed import progress as bar
        bar(*collections)
        print()


def _iterate(data, k, start, method, metric, weights, max_steps, callback, progress):
    n, f = data.shape
    blocks = list(data.to_delayed().ravel())
    points = _MEDIAN_POINTS
    first = [delayed(_chunks.first_assignment, nout=2)(b, start, k, metric, weights, None,
                                                       method, points) for b in blocks]
    labels, stats = _run_step(first, progress)
    sizes = np.sum([s["sizes_change"] for s in stats], axis=0)
    if np.any(sizes == 0):
        empty = int(np.nonzero(sizes == 0)[0][0])
        raise ValueError(f"no item is nearest to start centroid {empty}; give {k} "
                         "distinct centroids that each have a nearest item")
    centre = [s["centre"] for s in stats]
    previous_total = np.finfo(np.float64).max
    total = sum_in_order(stats)
    saved, period, step, converged = labels, 10, 0, False
    while step < max_steps:
        if step % period == 0:
            saved = labels
            if period < 1073741823:
                period *= 2
        step += 1
        centroids = _centres(centre, k, f, method)
        tasks = [delayed(_chunks.lloyd_step, nout=2)(b, centroids, l, k, metric, weights, s,
                                                     method, points)
                 for b, l, s in zip(blocks, labels, saved)]
        new, stats = _run_step(tasks, progress)
        first_unsafe = _first_unsafe_chunk(stats, sizes)
        if first_unsafe is not None:
            new, stats = _sweep_from(first_unsafe, blocks, labels, saved, new, stats,
                                     centroids, k, metric, weights, method, points, sizes,
                                     progress)
        labels = new
        sizes = sizes + np.sum([s["sizes_change"] for s in stats], axis=0)
        centre = [s["centre"] for s in stats]
        total = sum_in_order(stats)
        if callback is not None:
            callback(step, total)
        if total >= previous_total or sum(s["unlike_saved"] for s in stats) == 0:
            converged = True
            break
        previous_total = total
    centroids = _centres(centre, k, f, method)
    label_array = da.concatenate(
        [da.from_delayed(l, shape=(c,), dtype=np.int32) for l, c in zip(labels, data.chunks[0])])
    return KMeansResult(labels=label_array.astype(np.intp), centroids=centroids,
                        total=total, steps=step, converged=converged, start=start)


def sum_in_order(stats):
    total = 0.0
    for s in stats:
        total += s["total"]
    return total


def _run_step(tasks, progress):
    """Labels kept on the workers, statistics brought to the host."""
    labels = [t[0] for t in tasks]
    stats = [t[1] for t in tasks]
    kept = dask.persist(*labels, *stats)
    labels, stats = list(kept[:len(labels)]), kept[len(labels):]
    _show(progress, *labels)
    return labels, list(dask.compute(*stats))


def _first_unsafe_chunk(stats, sizes):
    entry = sizes.astype(np.float64)
    for b, s in enumerate(stats):
        if np.any(entry + s["least_before"] < 2):
            return b
        entry = entry + s["sizes_change"]
    return None


def _sweep_from(first, blocks, labels, saved, new, stats, centroids, k, metric, weights,
                method, points, sizes, progress):
    """The in-order sweep from chunk `first` on, chunk after chunk."""
    entry = sizes + np.sum([s["sizes_change"] for s in stats[:first]], axis=0, dtype=np.int64) \
        if first else sizes.copy()
    entry = delayed(entry)
    swept_labels, swept_stats = [], []
    for b in range(first, len(blocks)):
        out = delayed(_chunks.sweep_step, nout=2)(blocks[b], centroids, labels[b], k, metric,
                                                  weights, saved[b], method, points, entry)
        swept_labels.append(out[0])
        swept_stats.append(out[1])
        entry = delayed(operator.getitem)(out[1], "sizes")
    tail_labels, tail_stats = _run_step(list(zip(swept_labels, swept_stats)), progress)
    return new[:first] + tail_labels, stats[:first] + tail_stats
