"""Partitions: k-means/k-medians, k-medoids, centroids and medoids."""
import ctypes

import numpy as np

from . import _arrays, _codes, _library
from ._common import Call, check_cluster_count, check_labels, check_passes
from ._common_doc import fill
from ._results import Result
from ._session import session


class KClusterResult(Result):
    """Outcome of :func:`kcluster`.

    Attributes
    ----------
    labels : ndarray of int, the cluster (0 .. k - 1) of each item
    error : float, the sum of the items' distances to their cluster's centroid
    found : int, how many of the passes reached this partition
    centroids : ndarray (k, features), NaN where a cluster has no present value
    names : list of str, the item names
    """

    _fields = ("labels", "error", "found", "centroids", "names")


class KMedoidsResult(Result):
    """Outcome of :func:`kmedoids` and :func:`kmedoids_from_distances`.

    Attributes
    ----------
    labels : ndarray of int, the cluster (0 .. k - 1) of each item
    medoids : ndarray of int, the item that is the medoid of each cluster
    error : float, the sum of the items' distances to their medoid
    found : int, how many of the passes reached this solution
    names : list of str, the item names
    """

    _fields = ("labels", "medoids", "error", "found", "names")


class Centroids(Result):
    """Outcome of :func:`centroids`.

    Attributes
    ----------
    values : ndarray (k, features), NaN where a cluster has no present value
    present : ndarray of bool (k, features)
    """

    _fields = ("values", "present")


class Medoids(Result):
    """Outcome of :func:`medoids`.

    Attributes
    ----------
    medoids : ndarray of int, each cluster's medoid item (-1 for an empty cluster)
    errors : ndarray, each medoid's sum of distances to its cluster (inf when empty)
    """

    _fields = ("medoids", "errors")


def _outcome(found, what):
    if found == -1:
        raise MemoryError(f"the library ran out of memory for {what}")
    if found == 0:
        raise ValueError(f"{what} refused the input (cluster count or start)")


def _start(initial, passes, item_count, k):
    """cluster_ids buffer and the library's pass count."""
    if initial is None:
        return np.zeros(item_count, dtype=np.int32), check_passes(passes)
    labels, _ = check_labels(initial, item_count, k)
    if np.unique(labels).size != k:
        raise ValueError(f"the initial labels must use each of the {k} clusters")
    return labels.copy(), 0


def _centroids_of(matrix, labels, k, code, row_adjust=None, column_adjust=None):
    """Centroids of the clusters, after the adjustment the records ask for
    (none by default: the data as it stands)."""
    m = matrix
    shape = (k, m.columns) if m.transpose == 0 else (m.rows, k)
    values = np.zeros(shape)
    present = np.zeros(shape, dtype=np.int32)
    none = _library.AdjustOptions(0, 0, 0, 0)
    keep = []
    status = _library.export("CLibGetclustercentroids")(
        k, m.rows, m.columns, m.data_rows(), m.mask_rows(), _arrays.address(labels),
        _arrays.row_pointers(values, keep), _arrays.row_pointers(present, keep),
        m.transpose, code.encode(), row_adjust or ctypes.byref(none),
        column_adjust or ctypes.byref(none))
    if status != 1:
        raise MemoryError("the library ran out of memory for the centroids")
    if m.transpose:
        values, present = values.T.copy(), present.T.copy()
    values[present == 0] = np.nan
    return values, present.astype(bool)


_STARTS = {"k-means++": "p", "kmeans++": "p", "assignment": "a", "random": "a"}


def _init_code(init):
    """The library's start code for `init` ('c' for centroids given)."""
    if isinstance(init, str):
        code = _STARTS.get(init.strip().lower())
        if code is None:
            raise ValueError(f"init must be 'k-means++', 'assignment' or an array of "
                             f"centroids, not {init!r}")
        return code
    return "c"


@fill
def kcluster(data, k, *, method="mean", init="k-means++", passes=10, single_moves=True,
             initial=None, mask=None, weights=None, metric="e", axis=0, random_state=None,
             log2=False, center_rows=None, center_columns=None, normalize_rows=False,
             normalize_columns=False, n_threads=None, drop_empty=False):
    """k-means or k-medians clustering with repeated starts.

    Each pass starts from an assignment of the items to k non-empty
    clusters and alternates centroids and reassignment until the total
    distance stops falling; the best of the passes is returned.

    Parameters
    ----------
{input}
    k : int
        The number of clusters, 1 .. the number of items.
    method : {{'mean', 'median'}} or {{'a', 'm'}}
        Mean centroids (k-means) or median centroids (k-medians).
    init : {{'k-means++', 'assignment'}} or array_like (k, features), default 'k-means++'
        How each pass starts:

        - 'k-means++': greedy k-means++ seeding (Arthur and Vassilvitskii
          2007; scikit-learn's variant): the first seed is an item drawn at
          random, each further one the best of 2 + floor(ln k) candidates
          drawn with probability proportional to their squared distance to
          the nearest seed so far (the measure itself for 'e', which is
          squared already); each item starts with its nearest seed.
        - 'assignment': a random assignment of the items to non-empty
          clusters, the start of the C library's CLibKcluster (every
          centroid starts near the grand mean, so the passes often end in
          worse partitions than k-means++'s).
        - an array of k centroids (NaN where a centroid has no value): each
          item starts with its nearest centroid; one pass, `passes` is
          ignored (with ``single_moves=False``, Lloyd's iteration from those
          centres).

        Peers: scikit-learn's ``KMeans()`` runs greedy k-means++ (with
        ``n_init`` starts: 10 in 1.2, one from 1.4 on); R's ``kmeans()``
        takes k random items as centres with ``nstart = 1``.
    passes : int, default 10
        Starts (k-means++ or random assignment); the best pass is kept.
        The default of 10 matches scikit-learn 1.2's ``n_init``.  Measured
        against scikit-learn's default call (bench/compare_peers.py
        --kmeans-defaults, seeds 1-5), the defaults end at the same total on
        8 and 32 blobs (N = 20,000 and 100,000, F = 20) and below it on five
        blobs in a line and on the digits, in about its time on one thread
        for N = 100,000, K = 8 (0.99x in the last run) and in a seventh of
        it on 7 threads.  More passes lower the total further at a
        proportional cost.
    single_moves : bool, default True
        End every pass with single-item moves (Hartigan and Wong 1979): each
        item in turn goes to the cluster where moving it lowers the total
        most, n_b/(n_b+1) d(i, b) < n_a/(n_a-1) d(i, a), until no move does.
        They reach lower totals than Lloyd's iteration alone, which stops
        once no item has a nearer centroid.  They apply to k-means under a
        squared measure ('e') with every value present, and change nothing
        elsewhere.  False keeps the passes of the C library's CLibKcluster
        (R's ``kmeans()`` defaults to Hartigan-Wong; scikit-learn runs
        Lloyd's iteration only).
    initial : array_like of int, optional
        A start (cluster numbers 0 .. k - 1, every cluster used) to refine
        once; `init` and `passes` are then ignored.
{weights}
    metric : str, default 'e'
        The distance measure (see :func:`distance_matrix` for the names).
        The default, 'e' mean-squared (the weighted mean of squared
        differences), gives the partitions of scikit-learn's and R's k-means
        on complete data, with `error` their total divided by the number of
        features; 'sqeuclidean' gives their total itself (scikit-learn's
        ``inertia_``, R's ``tot.withinss``). Single moves serve 'e'; the
        pruned searches serve 'e', 'b' and the peers' 'E', 'q', 'B', with
        missing values too.
{seed}
{adjust}
{threads}
{empty}

    Returns
    -------
    KClusterResult
        labels, error, found, centroids (of the adjusted data), names.

    Raises
    ------
    ValueError
        k outside 1 .. items, an unknown code, a bad start.
    MemoryError
        The library ran out of memory.
    """
    code = _codes.code(method, _codes.CENTROID_METHODS, "k-cluster method")
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty, metrics=_codes.METRICS)
    n = call.item_count
    k = check_cluster_count(k, n)
    start = "a" if initial is not None else _init_code(init)
    labels, library_passes = _start(initial, passes, n, k)
    given = None
    if start == "c":
        from .assignment import CentroidMatrix
        given = CentroidMatrix(init, call.matrix, "init")
        if given.count != k:
            raise ValueError(f"init holds {given.count} centroids; k is {k}")
        library_passes = 1
    error = np.zeros(1)
    found = np.zeros(1, dtype=np.int32)
    with session(random_state, n_threads):
        _library.export("CLibKclusterstart")(
            k, *call.args, _arrays.address(call.weights), call.matrix.transpose,
            library_passes, code.encode(), call.metric_byte, start.encode(),
            1 if single_moves else 0, given.value_rows() if given else None, given.mask_rows() if given else None,
            _arrays.address(labels), call.row_adjust, call.column_adjust,
            _arrays.address(error), _arrays.address(found))
        _outcome(int(found[0]), "k-means" if code == "a" else "k-medians")
        centroids, _ = _centroids_of(call.matrix, labels, k, code)
    return KClusterResult(labels=labels.astype(np.intp), error=float(error[0]),
                          found=int(found[0]), centroids=centroids, names=call.names())


@fill
def centroids(data, labels, *, method="mean", k=None, mask=None, axis=0, log2=False,
              center_rows=None, center_columns=None, normalize_rows=False,
              normalize_columns=False):
    """Mean or median centroid of each given cluster.

    Parameters
    ----------
{input}
    labels : array_like of int
        The cluster (0 .. k - 1) of each item.
    method : {{'mean', 'median'}} or {{'a', 'm'}}
    k : int, optional
        The number of clusters (default: the largest label + 1).
{adjust}

    Returns
    -------
    Centroids
        values (k x features, NaN where a cluster has no present value) and
        present.
    """
    code = _codes.code(method, _codes.CENTROID_METHODS, "centroid method")
    call = Call(data, mask, axis, None, None, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, empty=False)
    ids, k = check_labels(labels, call.item_count, k)
    if k < 1:
        raise ValueError("there are no clusters")
    with _library.lock():
        values, present = _centroids_of(call.matrix, ids, k, code, call.row_adjust,
                                        call.column_adjust)
    return Centroids(values=values, present=present)


KMEDOIDS_STARTS = ("build", "random", "assignment")

KMEDOIDS_START_DOC = """    init : {{'build', 'random', 'assignment'}}, default 'build'
        How each search starts; all but 'assignment' then run PAM's SWAP,
        which swaps a medoid for another item while the best swap lowers the
        total, so that at the end no single swap lowers it (Kaufman &
        Rousseeuw 1990).
        'build': PAM's BUILD, deterministic: the medoids are chosen one by
        one, each the item that gives the lowest total with those chosen
        before; `passes` is not used. R's ``cluster::pam`` does the same by
        default (BUILD and SWAP).
        'random': `passes` starts from k distinct items drawn at random,
        each followed by SWAP; the first with the lowest total is returned
        (R's ``pam(variant="faster")`` also starts from random medoids, once).
        'assignment': the library's earlier k-medoids (``CLibKmedoids``):
        `passes` random assignments of the items to clusters, each iterated
        between the clusters' medoids and the items' nearest medoid; without
        SWAP, its end need not be a point where no single swap lowers the
        total.
    passes : int, default 10
        Starts for 'random' and 'assignment'.
    initial : array_like of int, optional
        A start (cluster numbers 0 .. k - 1, every cluster used) to refine
        by the iteration of 'assignment'; `init` and `passes` are then not
        used."""


def _kmedoids_start(init):
    if init not in KMEDOIDS_STARTS:
        raise ValueError(f"unknown k-medoids init {init!r}; choose one of "
                         + ", ".join(repr(s) for s in KMEDOIDS_STARTS))
    return init


def _pam_outcome(status, what):
    if status == -1:
        raise MemoryError(f"the library ran out of memory for {what}")
    if status != 1:
        raise ValueError(f"{what} refused the input (cluster count, start or metric)")


def _pam_buffers(n, k):
    return (np.zeros(k, dtype=np.int32), np.zeros(n, dtype=np.int32), np.zeros(1),
            np.zeros(1, dtype=np.int32))


def _pam_result(medoids, labels, error, found, names):
    return KMedoidsResult(labels=labels.astype(np.intp), medoids=medoids.astype(np.intp),
                          error=float(error[0]), found=int(found[0]), names=names)


def _start_doc(formatted_later):
    """Puts the description of init and passes in place of {start}; kept
    escaped for a docstring that :func:`fill` formats afterwards."""
    text = KMEDOIDS_START_DOC
    if not formatted_later:
        text = text.replace("{{", "{").replace("}}", "}")

    def decorate(function):
        function.__doc__ = function.__doc__.replace("{start}", text)
        return function
    return decorate


@fill
@_start_doc(formatted_later=True)
def kmedoids(data, k, *, init="build", passes=10, initial=None, mask=None, weights=None,
             metric=None, axis=0, random_state=None, log2=False, center_rows=None,
             center_columns=None, normalize_rows=False, normalize_columns=False,
             n_threads=None, drop_empty=False):
    """k-medoids clustering on the distance matrix of the data.

    Every cluster is represented by one of its members, the medoid, and
    every item belongs to the cluster of its nearest medoid; the search
    lowers the total distance of the items to their medoids.

    Parameters
    ----------
{input}
    k : int
        The number of clusters, 1 .. the number of items.
{start}
{weights}
    metric : str, optional
        The distance measure (see :func:`distance_matrix` for the names):
        by default 'euclidean' (scipy's and R ``cluster::pam``'s) for PAM's
        starts, 'e' mean-squared for init='assignment', which takes only
        the library's own measures.
{seed}
{adjust}
{threads}
{empty}

    Returns
    -------
    KMedoidsResult
        labels, medoids, error (the total), found (the passes that ended at
        the returned medoids; 1 for 'build'), names.  With 'build' and
        'random' the clusters are numbered in the order of their medoids'
        item numbers.
    """
    init = _kmedoids_start(init)
    # PAM takes every measure; the earlier k-medoids only the library's own.
    pam = init != "assignment" and initial is None
    if metric is None:
        metric = "euclidean" if pam else "e"
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty,
                metrics=_codes.METRICS if pam else _codes.ORIGINAL_METRICS)
    n = call.item_count
    call.require_items(2, "k-medoids")
    k = check_cluster_count(k, n)
    if initial is not None or init == "assignment":
        return _kmedoids_by_iteration(call, k, passes, initial, random_state, n_threads)
    library_passes = check_passes(passes) if init == "random" else 0
    medoids, labels, error, found = _pam_buffers(n, k)
    with session(random_state, n_threads):
        status = _library.export("CLibPam")(
            k, *call.args, _arrays.address(call.weights), call.matrix.transpose,
            call.metric_byte, init[0].encode(), library_passes, call.row_adjust,
            call.column_adjust, _arrays.address(medoids), _arrays.address(labels),
            _arrays.address(error), _arrays.address(found))
    _pam_outcome(status, "k-medoids")
    return _pam_result(medoids, labels, error, found, call.names())


def _kmedoids_by_iteration(call, k, passes, initial, random_state, n_threads):
    n = call.item_count
    ids, library_passes = _start(initial, passes, n, k)
    numbers = np.zeros(n, dtype=np.int32)
    error = np.zeros(1)
    found = np.zeros(1, dtype=np.int32)
    with session(random_state, n_threads):
        status = _library.export("CLibKmedoids")(
            k, *call.args, _arrays.address(call.weights), call.matrix.transpose,
            library_passes, call.metric_byte, _arrays.address(ids),
            _arrays.address(numbers), call.row_adjust, call.column_adjust,
            _arrays.address(error), _arrays.address(found))
    if status != 1:
        raise MemoryError("the library ran out of memory for the distance matrix")
    _outcome(int(found[0]), "k-medoids")
    return _medoids_result(ids, numbers, k, error, found, call.names())


def _medoids_result(ids, numbers, k, error, found, names):
    medoids = np.full(k, -1, dtype=np.intp)
    medoids[numbers] = ids
    return KMedoidsResult(labels=numbers.astype(np.intp), medoids=medoids,
                          error=float(error[0]), found=int(found[0]), names=names)


@_start_doc(formatted_later=False)
def kmedoids_from_distances(distances, k, *, init="build", passes=10, initial=None,
                            names=None, random_state=None, n_threads=None):
    """k-medoids clustering of a distance matrix the caller has.

    Parameters
    ----------
    distances : array_like
        A square symmetric N x N matrix or a condensed vector in scipy's
        order, as :func:`distance_matrix` returns; finite values.
    k : int
        The number of clusters, 1 .. N.
{start}
    names : list of str, optional
        Item names carried into the result.
    random_state : int or None
        Seed; the same seed and distances give the result :func:`kmedoids`
        gives on the data the distances came from.
    n_threads : int, optional
        Threads the library may use (default: the cores available).

    Returns
    -------
    KMedoidsResult
    """
    init = _kmedoids_start(init)
    matrix = _arrays.Distances(distances)
    n = matrix.item_count
    if n < 2:
        raise ValueError(f"k-medoids needs at least 2 items; the distances hold {n}")
    k = check_cluster_count(k, n)
    if names is not None:
        names = list(names)
        if len(names) != n:
            raise ValueError(f"names must give one name per item ({n}), not {len(names)}")
    else:
        names = [str(i) for i in range(n)]
    if initial is not None or init == "assignment":
        ids, library_passes = _start(initial, passes, n, k)
        numbers = np.zeros(n, dtype=np.int32)
        error = np.zeros(1)
        found = np.zeros(1, dtype=np.int32)
        with session(random_state, n_threads):
            _library.export("CLibKmedoidsfromdistances")(
                k, n, matrix.rows(), library_passes, _arrays.address(ids),
                _arrays.address(numbers), _arrays.address(error), _arrays.address(found))
        _outcome(int(found[0]), "k-medoids")
        return _medoids_result(ids, numbers, k, error, found, names)
    library_passes = check_passes(passes) if init == "random" else 0
    medoids, labels, error, found = _pam_buffers(n, k)
    with session(random_state, n_threads):
        status = _library.export("CLibPamfromdistances")(
            k, n, matrix.rows(), init[0].encode(), library_passes,
            _arrays.address(medoids), _arrays.address(labels), _arrays.address(error),
            _arrays.address(found))
    _pam_outcome(status, "k-medoids")
    return _pam_result(medoids, labels, error, found, names)


def medoids(distances, labels, *, k=None):
    """The medoid of each given cluster: the member with the smallest sum of
    distances to the other members (the lowest item number on ties).

    Parameters
    ----------
    distances : array_like
        Square symmetric matrix or condensed vector (scipy's order).
    labels : array_like of int
        The cluster (0 .. k - 1) of each item.
    k : int, optional
        The number of clusters (default: the largest label + 1).

    Returns
    -------
    Medoids
        medoids (-1 for an empty cluster) and errors (inf for an empty one).
    """
    matrix = _arrays.Distances(distances)
    ids, k = check_labels(labels, matrix.item_count, k)
    found = np.full(max(k, 1), -1, dtype=np.int32)
    errors = np.zeros(max(k, 1))
    with _library.lock():
        _library.export("CLibGetclustermedoids")(
            k, matrix.item_count, matrix.rows(), _arrays.address(ids),
            _arrays.address(found), _arrays.address(errors))
    found, errors = found[:k].astype(np.intp), errors[:k]
    errors[found < 0] = np.inf
    return Medoids(medoids=found, errors=errors)
