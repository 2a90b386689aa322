"""Starting centroids for k-means over chunks."""
import math

import numpy as np

import dask
from dask import delayed

from . import _chunks
from ._one_machine import assign, distances_to, kcluster_centroids


def _squared(metric):
    """Whether the measure is already a squared distance (D^2 is the measure)."""
    return metric in ("e", "q")


def sample_rows(data, count, rng):
    """`count` distinct rows drawn uniformly, in item order, as numpy."""
    n = data.shape[0]
    index = np.sort(rng.choice(n, size=min(count, n), replace=False))
    return data[index].compute()


def kmeans_plus_plus_sample(data, k, metric, weights, rng, sample_size):
    size = sample_size or max(10_000, 100 * k)
    sample = sample_rows(data, size, rng)
    seed = int(rng.integers(2**31 - 1))
    return kcluster_centroids(sample, k, metric, weights, seed)


def kmeans_parallel(data, k, metric, weights, rng, rounds, oversampling, progress):
    """Scalable k-means++ (Bahmani, Moseley, Vattani, Kumar, Vassilvitskii
    2012): one uniform item, then `rounds` rounds that each keep every item
    independently with probability min(1, l D^2 / phi) (l = `oversampling`,
    phi the total D^2), then the candidates weighted by the items nearest
    to them are reduced to k by greedy k-means++ and Lloyd's iteration."""
    n = data.shape[0]
    squared = _squared(metric)
    factor = float(oversampling or 2 * k)
    blocks = list(data.to_delayed().ravel())
    first = int(rng.integers(n))
    candidates = data[first:first + 1].compute()
    nearest = [None] * len(blocks)
    added, offset = candidates, 0
    round_seed = int(rng.integers(2**63 - 1))
    for r in range(rounds + 1):
        nearest = list(dask.persist(*[
            delayed(_chunks.nearest_update)(b, near, added, offset, metric, weights, squared)
            for b, near in zip(blocks, nearest)]))
        if r == rounds:
            break
        costs = dask.compute(*[delayed(_chunks.cost_of)(near) for near in nearest])
        phi = 0.0
        for c in costs:
            phi += c
        if phi == 0.0:
            break
        picked = dask.compute(*[
            delayed(_chunks.oversample)(b, near, factor / phi, [round_seed, r, i])
            for i, (b, near) in enumerate(zip(blocks, nearest))])
        added = np.concatenate(picked)
        offset = candidates.shape[0]
        if added.shape[0] == 0:
            break
        candidates = np.concatenate([candidates, added])
    counts = dask.compute(*[delayed(_chunks.candidate_counts)(near, candidates.shape[0])
                            for near in nearest])
    weight = np.sum(counts, axis=0).astype(np.float64)
    if np.count_nonzero(weight) < k:
        extra = sample_rows(data, 10 * k, rng)
        candidates = np.concatenate([candidates, extra])
        weight = np.concatenate([weight, np.ones(extra.shape[0])])
    return weighted_kmeans(candidates, weight, k, metric, weights, rng, squared)


def weighted_kmeans(points, weight, k, metric, weights, rng, squared, max_steps=300):
    """Greedy k-means++ (Arthur & Vassilvitskii 2007; 2 + floor(ln k)
    candidates per centre) on weighted points, then Lloyd's iteration with
    weighted means of the present values."""
    keep = weight > 0
    points, weight = points[keep], weight[keep]

    def d2(rows):
        d = distances_to(points, rows, metric, weights)
        return d if squared else d * d

    chosen = [int(rng.choice(points.shape[0], p=weight / weight.sum()))]
    closest = d2(points[chosen])[:, 0]
    tries = 2 + int(math.log(k))
    for _ in range(1, k):
        potential = weight * closest
        if potential.sum() <= 0:
            remaining = np.setdiff1d(np.arange(points.shape[0]), chosen)
            chosen.append(int(remaining[0]))
            closest = np.minimum(closest, d2(points[chosen[-1:]])[:, 0])
            continue
        trial = rng.choice(points.shape[0], size=tries, p=potential / potential.sum())
        options = np.minimum(closest[:, None], d2(points[trial]))
        best = int(np.argmin((weight[:, None] * options).sum(axis=0)))
        chosen.append(int(trial[best]))
        closest = options[:, best]
    centroids = points[chosen].copy()
    labels = None
    present = ~np.isnan(points)
    values = np.where(present, points, 0.0)
    for _ in range(max_steps):
        new = assign(points, centroids, metric, weights)[0]
        if labels is not None and np.array_equal(new, labels):
            break
        labels = new
        for c in range(k):
            members = labels == c
            if not members.any():
                continue
            mass = (weight[members, None] * present[members]).sum(axis=0)
            sums = (weight[members, None] * values[members]).sum(axis=0)
            with np.errstate(invalid="ignore", divide="ignore"):
                centroids[c] = np.where(mass > 0, sums / mass, np.nan)
    return centroids
