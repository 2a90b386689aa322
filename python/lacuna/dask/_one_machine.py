"""The one-machine functions the chunk tasks call.

A chunk task runs beside the other workers' tasks, so it asks the library
for one thread where the function takes `n_threads` (the results are the
same bits for any thread count).  An empty chunk gets its empty answer
without a call.
"""
import inspect
import threading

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


_scratch = threading.local()


def buffer(name, shape, dtype):
    """A scratch array kept by the worker thread from task to task, for the
    chunk-sized temporaries of a step: dask's workers hand freed memory back
    to the system at once (MALLOC_TRIM_THRESHOLD_), so fresh temporaries on
    every task cost page faults worth a third of the library's step.  Its
    contents are left from the last use; it is valid until the thread asks
    for `name` again."""
    shape = tuple(int(s) for s in np.atleast_1d(shape))
    size = int(np.prod(shape))
    held = getattr(_scratch, name, None)
    if held is None or held.size < size or held.dtype != dtype:
        held = np.empty(max(size, 1), dtype=dtype)
        setattr(_scratch, name, held)
    return held[:size].reshape(shape)


def step_sums(block, centroids, metric, weights, current=None):
    """(labels as int32, distances, sums, counts, members) of one k-means
    step over the block, in one library call (lacuna.assignment.partial_sums)."""
    k, f = centroids.shape
    if block.shape[0] == 0:
        return (np.zeros(0, dtype=np.int32), np.zeros(0), np.zeros((k, f)), np.zeros((k, f)),
                np.zeros(k, dtype=np.int64))
    from lacuna.assignment import partial_sums
    block = np.ascontiguousarray(block, dtype=np.float64)
    present = buffer("presence", block.shape, np.int32)
    np.equal(block, block, out=present, casting="unsafe")
    return partial_sums(block, centroids, metric=metric, weights=weights, current=current,
                        present=present, n_threads=1)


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
