"""The one-machine functions the chunk tasks call.

A chunk task runs beside the other workers' tasks, so it asks the library
for one thread where the function takes `n_threads` (the results are the
same bits for any thread count).  An empty chunk gets its empty answer
without a call.
"""
import inspect

import numpy as np

import lacuna

one = lacuna


def _one_thread(name):
    function = getattr(one, name)
    try:
        takes_threads = "n_threads" in inspect.signature(function).parameters
    except (TypeError, ValueError):
        takes_threads = False
    return function, ({"n_threads": 1} if takes_threads else {})


def distances_to(block, centroids, metric, weights):
    if block.shape[0] == 0:
        return np.zeros((0, centroids.shape[0]))
    function, extra = _one_thread("distances_to")
    return np.asarray(function(block, centroids, metric=metric, weights=weights, **extra))


def assign(block, centroids, metric, weights):
    """(labels as int32, distances) of the block's items."""
    if block.shape[0] == 0:
        return np.zeros(0, dtype=np.int32), np.zeros(0)
    function, extra = _one_thread("assign")
    labels, distances = function(block, centroids, metric=metric, weights=weights, **extra)
    return np.asarray(labels).astype(np.int32), np.asarray(distances)


def step_sums(block, centroids, metric, weights, current=None):
    """(labels as int32, distances, sums, counts, members) of one k-means
    step over the block, in one library call (lacuna.assignment.partial_sums)."""
    k, f = centroids.shape
    if block.shape[0] == 0:
        return (np.zeros(0, dtype=np.int32), np.zeros(0), np.zeros((k, f)), np.zeros((k, f)),
                np.zeros(k, dtype=np.int64))
    from lacuna.assignment import partial_sums
    return partial_sums(block, centroids, metric=metric, weights=weights, current=current,
                        n_threads=1)


def kcluster_centroids(sample, k, metric, weights, seed):
    """The centroids of the one-machine k-means++ run on a sample."""
    function, extra = _one_thread("kcluster")
    return function(sample, k, init="k-means++", metric=metric, weights=weights,
                    random_state=seed, **extra).centroids


def pam_medoids(sample, k, metric, weights, seed):
    """The medoids (row numbers of the sample) PAM finds from BUILD."""
    function, extra = _one_thread("kmedoids")
    return np.asarray(function(sample, k, init="build", metric=metric, weights=weights,
                               random_state=seed, **extra).medoids)
