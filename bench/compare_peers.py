#!/usr/bin/python3
"""Side-by-side timings of lacuna and the peers a user would pick instead.

Runs every headline workload on the same generated data (Gaussian blobs,
all values present; standard normal matrices for the decomposition) through
lacuna's Python package (python/, on the library given; --through ctypes
calls the exports directly instead, without the package's checks and
copies) and through the peers installed from Debian: scipy, scikit-learn,
fastcluster, and R with the cluster and kohonen packages.  A peer that is
not installed is skipped, and the table says so.

Everyone is pinned to one thread first (the BLAS and OpenMP variables are
set before numpy is loaded, and threadpoolctl limits the loaded pools),
then the table is repeated with every core the process may use (its CPU
affinity, not the machine's count; `taskset -c LIST` chooses them): each
peer in its best configuration (scikit-learn's k-means with its OpenMP
pool at the cores and BLAS at one thread, LAPACK and the other BLAS
callers with BLAS at the cores; fastcluster and scipy's pdist have no
threads), R with the variables set to the core count, and lacuna with
CLibSetthreads (the package's n_threads).  Every row names the
configuration its peer ran in, as threadpoolctl reads the pools back.
OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE are unset for this process, so the
peers' OpenBLAS runs the kernels it picks for this processor; the report
names them.

Every k-means and k-medoids time stands beside the total its search
reached, each implementation's recomputed in one way from the labels or
medoids it returned: the sum of squared Euclidean distances to the
cluster's mean (k-means), the sum of Euclidean distances to the nearest
medoid (k-medoids); --record writes them too.

Every call is made once untimed (a warm-up), then timed `--repeat` times
(default 3), and the best time is reported.  Seeds are fixed: lacuna's
randomised analyses get random_state 1, scikit-learn random_state 0, R
set.seed(1).  A second block repeats the workloads that take missing values
on data with 5% and 20% of the values missing at random, against the peers
that take holes (and scikit-learn's k-means on mean-imputed data).

Usage:
  /usr/bin/python3 bench/compare_peers.py [--lib build/liblacuna.so.1]
      [--through package|ctypes] [--scale 1.0] [--only WORD ...] [--repeat 3]
      [--single-only | --multi-only] [--no-holes] [--record docs/performance.md]
--scale shrinks the item counts (0.1 gives a quick run); --only keeps the
workloads whose name contains one of the words; --multi-only runs only
the table on every usable core; --record writes the report into the file
between its marker lines as well as printing it.
"""
import argparse
import os
import sys

CORES = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (
    os.cpu_count() or 1)
for _name in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):  # the peers' own kernel choice
    os.environ.pop(_name, None)
THREAD_VARIABLES = ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS",
                    "BLIS_NUM_THREADS", "VECLIB_MAXIMUM_THREADS", "NUMEXPR_NUM_THREADS")
for _name in THREAD_VARIABLES:  # before numpy and its BLAS are loaded
    os.environ[_name] = "1"

import ctypes  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402

try:
    import threadpoolctl
except ImportError:
    threadpoolctl = None


def optional(module):
    try:
        return __import__(module, fromlist=["_"])
    except ImportError:
        return None


scipy_distance = optional("scipy.spatial.distance")
scipy_linalg = optional("scipy.linalg")
scipy_stats = optional("scipy.stats")
fastcluster = optional("fastcluster")
sklearn_cluster = optional("sklearn.cluster")
sklearn_pairwise = optional("sklearn.metrics.pairwise")
sklearn_impute = optional("sklearn.impute")
sklearn_metrics = optional("sklearn.metrics")


# ------------------------------------------------------------------ data

def blobs(items, features, centres, seed):
    rng = np.random.default_rng(seed)
    centre = rng.uniform(-10.0, 10.0, size=(centres, features))
    labels = np.arange(items) % centres
    return np.ascontiguousarray(centre[labels] + rng.standard_normal((items, features)))


def standard_normal(rows, columns, seed):
    return np.ascontiguousarray(np.random.default_rng(seed).standard_normal((rows, columns)))


# ---------------------------------------------------------------- lacuna

class Adjust(ctypes.Structure):
    _fields_ = [("log_transform", ctypes.c_int), ("center_mean", ctypes.c_int),
                ("center_median", ctypes.c_int), ("normalize", ctypes.c_int)]


class Lacuna:
    """The exports through ctypes, on row-pointer views of numpy arrays."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.has_threads = hasattr(self.lib, "CLibSetthreads")
        self.lib.CLibClusterdistance.restype = ctypes.c_double

    @staticmethod
    def keeping(owned, call):
        """call, holding on to the arrays its raw pointers point into."""
        def run():
            return call()
        run.owned = dict(owned)
        return run

    def set_threads(self, count):
        if self.has_threads:
            self.lib.CLibSetthreads(ctypes.c_int(count))

    def seed(self):
        """The same random state before every call of a randomised analysis
        (a library without the setting draws from the clock)."""
        if hasattr(self.lib, "CLibSetrandomstate"):
            self.lib.CLibSetrandomstate(1, 1)

    @staticmethod
    def rows_of(array):
        """Row pointers into a C-contiguous 2-D array (kept alive by the caller)."""
        kind = ctypes.c_double if array.dtype == np.float64 else ctypes.c_int
        step = array.strides[0]
        base = array.ctypes.data
        pointers = (ctypes.POINTER(kind) * array.shape[0])()
        for i in range(array.shape[0]):
            pointers[i] = ctypes.cast(base + i * step, ctypes.POINTER(kind))
        return pointers

    def prepare(self, data):
        """Fresh copies of data, its mask (NaN missing) and unit weights."""
        data = np.array(data, dtype=np.float64, order="C")
        mask = np.isfinite(data).astype(np.int32)
        data[mask == 0] = 0.0
        weights = np.ones(max(data.shape), dtype=np.float64)
        return data, mask, weights, self.rows_of(data), self.rows_of(mask)

    @staticmethod
    def ptr(array):
        return array.ctypes.data_as(ctypes.c_void_p)

    def silhouette(self, data, labels, metric):
        d, m, w, dp, mp = self.prepare(data)
        ids = np.ascontiguousarray(labels, dtype=np.int32)
        widths = np.empty(d.shape[0])
        k = int(ids.max()) + 1
        return self.keeping(locals(), lambda: self.lib.CLibSilhouette(
            d.shape[0], d.shape[1], dp, mp, self.ptr(w), ctypes.c_char(metric.encode()), 0,
            k, self.ptr(ids), self.ptr(widths), None))

    def distance_matrix(self, data, metric):
        d, m, w, dp, mp = self.prepare(data)
        none = Adjust(0, 0, 0, 0)
        return self.keeping(locals(), lambda: self.lib.CLibDistancematrix(
            d.shape[0], d.shape[1], dp, mp, self.ptr(w), ctypes.c_char(metric.encode()), 0,
            ctypes.byref(none), ctypes.byref(none)))

    def tree(self, data, method):
        d, m, w, dp, mp = self.prepare(data)
        n = d.shape[0]
        links = np.zeros((n, 3), dtype=np.int32)
        lp = self.rows_of(links)
        similarity = np.zeros(n)
        none = Adjust(0, 0, 0, 0)
        return self.keeping(locals(), lambda: self.lib.CLibHierarchicalCluster(
            n, d.shape[1], dp, mp, self.ptr(w), ctypes.c_char(b"e"),
            ctypes.c_char(method.encode()), 0, ctypes.byref(none), ctypes.byref(none), 0,
            ctypes.c_double(0.0), ctypes.c_double(0.0), lp, self.ptr(similarity)))

    def kmeans(self, data, clusters, passes):
        d, m, w, dp, mp = self.prepare(data)
        ids = np.zeros(d.shape[0], dtype=np.int32)
        error = ctypes.c_double()
        found = ctypes.c_int()
        none = Adjust(0, 0, 0, 0)

        def run():
            self.seed()
            self.lib.CLibKcluster(
                clusters, d.shape[0], d.shape[1], dp, mp, self.ptr(w), 0, passes,
                ctypes.c_char(b"a"), ctypes.c_char(b"e"), self.ptr(ids), ctypes.byref(none),
                ctypes.byref(none), ctypes.byref(error), ctypes.byref(found))
            return ids  # the labels
        return self.keeping(locals(), run)

    # The export is the ten's random-assignment passes.
    kmeans_random_assignment = kmeans

    def kmedoids(self, data, clusters, passes):
        d, m, w, dp, mp = self.prepare(data)
        ids = np.zeros(d.shape[0], dtype=np.int32)
        numbers = np.zeros(d.shape[0], dtype=np.int32)
        error = ctypes.c_double()
        found = ctypes.c_int()
        none = Adjust(0, 0, 0, 0)

        def run():
            self.seed()
            self.lib.CLibKmedoids(
                clusters, d.shape[0], d.shape[1], dp, mp, self.ptr(w), 0, passes,
                ctypes.c_char(b"e"), self.ptr(ids), self.ptr(numbers), ctypes.byref(none),
                ctypes.byref(none), ctypes.byref(error), ctypes.byref(found))
            return ids  # each item's medoid
        return self.keeping(locals(), run)

    def som(self, data, grid, steps):
        d, m, w, dp, mp = self.prepare(data)
        cells = np.zeros(grid * grid * d.shape[1])
        cell_ids = np.zeros((d.shape[0], 2), dtype=np.int32)
        cp = self.rows_of(cell_ids)
        none = Adjust(0, 0, 0, 0)

        def run():
            self.seed()
            self.lib.CLibSomcluster(
                d.shape[0], d.shape[1], dp, mp, self.ptr(w), 0, grid, grid,
                ctypes.c_double(0.02), steps, ctypes.c_char(b"e"), self.ptr(cells), cp,
                ctypes.byref(none), ctypes.byref(none))
        return self.keeping(locals(), run)

    def weights(self, data, cutoff, exponent):
        d, m, w, dp, mp = self.prepare(data)
        none = Adjust(0, 0, 0, 0)
        return self.keeping(locals(), lambda: self.lib.CLibCalculate_weights(
            d.shape[0], d.shape[1], dp, mp, self.ptr(w), 0, ctypes.c_char(b"e"),
            ctypes.c_double(cutoff), ctypes.c_double(exponent), ctypes.byref(none),
            ctypes.byref(none)))

    def pca(self, data):
        original = np.array(data, dtype=np.float64, order="C")
        rows, columns = original.shape
        k = min(rows, columns)
        work = original.copy()
        wp = self.rows_of(work)
        square = np.zeros((k, k))
        sp = self.rows_of(square)
        singular = np.zeros(k)

        def run():
            work[...] = original  # the call overwrites its input
            return self.lib.CLibPca(rows, columns, wp, sp, self.ptr(singular))
        return self.keeping(locals(), run)


class Package:
    """The same workloads through the lacuna package, as a user calls it:
    its checks, its copies of the inputs and its results included."""

    def __init__(self, path):
        os.environ["LACUNA_LIBRARY"] = os.path.abspath(path)
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                        "python"))
        import lacuna
        self.lacuna = lacuna
        self.threads = 1
        self.has_threads = True

    def set_threads(self, count):
        self.threads = count

    def silhouette(self, data, labels, metric):
        return lambda: self.lacuna.silhouette(data, labels, metric=metric,
                                              n_threads=self.threads)

    def distance_matrix(self, data, metric):
        return lambda: self.lacuna.distance_matrix(data, metric=metric, condensed=True,
                                                   n_threads=self.threads)

    def tree(self, data, method):
        return lambda: self.lacuna.tree(data, method=method, n_threads=self.threads)

    def kmeans(self, data, clusters, passes):
        return lambda: self.lacuna.kcluster(data, clusters, passes=passes, random_state=1,
                                            n_threads=self.threads).labels

    def kmeans_random_assignment(self, data, clusters, passes):
        """The passes of CLibKcluster: random assignments, Lloyd's iteration."""
        return lambda: self.lacuna.kcluster(data, clusters, passes=passes, init="assignment",
                                            single_moves=False, random_state=1,
                                            n_threads=self.threads).labels

    def kmedoids(self, data, clusters, passes):
        return lambda: self.lacuna.kmedoids(data, clusters, passes=passes, random_state=1,
                                            n_threads=self.threads).medoids

    def som(self, data, grid, steps):
        return lambda: self.lacuna.som(data, grid=(grid, grid), iterations=steps,
                                       random_state=1, n_threads=self.threads)

    def weights(self, data, cutoff, exponent):
        return lambda: self.lacuna.item_weights(data, cutoff=cutoff, exponent=exponent,
                                                n_threads=self.threads)

    def pca(self, data):
        # The decomposition of the matrix as it is, as gesvd takes it.
        return lambda: self.lacuna.pca(data, center=False, n_threads=self.threads)


# ------------------------------------------------------------------ R

R_PACKAGES = {"stats": None, "cluster": "r-cran-cluster", "kohonen": "r-cran-kohonen"}


def r_available(package):
    if shutil.which("Rscript") is None:
        return False
    if package == "stats":
        return True
    probe = subprocess.run(["Rscript", "-e", f"quit(status = !requireNamespace('{package}', "
                            "quietly = TRUE))"], capture_output=True)
    return probe.returncode == 0


def r_output(data, lines, threads):
    """What R prints running `lines` after `x <- ` the data as a matrix."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "x.bin")
        np.ascontiguousarray(data, dtype=np.float64).tofile(path)
        script = (f"x <- matrix(readBin('{path}', 'double', {data.size}), "
                  f"nrow = {data.shape[0]}, byrow = TRUE)\n" + lines)
        environment = dict(os.environ)
        for name in THREAD_VARIABLES:
            environment[name] = str(threads)
        done = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True,
                              env=environment)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip().splitlines()[-1] if done.stderr else "R failed")
        return done.stdout


def run_r(data, package, body, threads, outcome=None):
    """Times `body` in R on `x` (the data as a matrix) with `package`
    attached; returns (seconds, None), or with `outcome` (an R expression
    of `fit`, the body's value, giving integers) (seconds, its values)."""
    lines = (f"suppressPackageStartupMessages(library({package}))\nset.seed(1)\n"
             f"t <- system.time({{ fit <- {{ {body} }} }})[['elapsed']]\ncat(t, '\\n')\n")
    if outcome is not None:
        lines += f"cat({outcome})\n"
    printed = r_output(data, lines, threads).strip().split("\n")
    values = None
    if outcome is not None:
        values = np.array(printed[-1].split(), dtype=np.intp)
        printed = printed[:-1]
    return float(printed[-1].split()[-1]), values


# ------------------------------------------------------------- workloads

def timed_with_outcome(call, repeat):
    """(best seconds, what the last call returned)."""
    outcome = call()  # warm-up: first-touch pages, loaded code, thread pools started
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        outcome = call()
        best = min(best, time.perf_counter() - start)
    return best, outcome


def timed(call, repeat):
    return timed_with_outcome(call, repeat)[0]


# ---------------------------------------------------------------- totals
#
# A k-means or k-medoids row's calls return what each search reached:
# the labels (k-means) or the medoids' item numbers (k-medoids; one entry
# per item or per medoid, repeats ignored).  Every implementation's total
# is recomputed from that in the same way, under the same objective.

def kmeans_total(data, labels):
    """The sum of squared Euclidean distances of the items to their
    cluster's mean (scikit-learn's inertia_, R's tot.withinss)."""
    labels = np.asarray(labels).ravel()
    total = 0.0
    for j in np.unique(labels):
        members = data[labels == j]
        total += float(((members - members.mean(axis=0)) ** 2).sum())
    return total


def kmedoids_total(data, medoids):
    """The sum of Euclidean distances of the items to their nearest medoid
    (R cluster::pam's objective times N)."""
    centres = data[np.unique(np.asarray(medoids).ravel())]
    nearest = np.full(len(data), np.inf)
    for centre in centres:
        nearest = np.minimum(nearest, np.sqrt(((data - centre) ** 2).sum(axis=1)))
    return float(nearest.sum())


TOTALS_NOTE = ("Totals (k-means and k-medoids rows), recomputed in the same way from what "
               "each call returned: k-means, the sum of squared Euclidean distances of the "
               "items to their cluster's mean, from the labels; k-medoids, the sum of "
               "Euclidean distances of the items to the nearest medoid, from the medoids; "
               "rows with missing values on the complete data the holes were cut from.")


def workloads(scale):
    """(name, data maker, lacuna maker, [(peer, needs, (kind, maker or R
    body, ...))], and for the k-means and k-medoids rows the total's
    function of the data and a call's outcome)."""
    def n(count):
        return max(int(count * scale), 50)

    def python_peer(name, module, make, blas_at_one=False, one_thread=False):
        """A Python peer; blas_at_one keeps its BLAS at one thread whatever
        the table's count (scikit-learn's k-means threads through OpenMP,
        and a threaded BLAS under it oversubscribes the cores); one_thread
        marks a peer whose own code has no threads (fastcluster, scipy's
        pdist), which the table says instead of the pools' counts."""
        kind = ("python-blas-1" if blas_at_one else
                "python-one-thread" if one_thread else "python")
        return (name, module is not None, (kind, make))

    def r_peer(name, package, body, outcome=None):
        """An R peer; `outcome` is the R expression of `fit` (the body's
        value) that a row's total is computed from."""
        return (name, package, ("r", body, outcome))

    rows = []
    for metric, scipy_metric, label in (("e", "sqeuclidean", "e"), ("b", "cityblock", "b"),
                                        ("c", "correlation", "c")):
        rows.append((f"distance matrix N={n(4000)} F=200 '{label}'",
                     lambda: blobs(n(4000), 200, 8, 1),
                     lambda lac, x, metric=metric: lac.distance_matrix(x, metric),
                     [python_peer(f"scipy pdist {scipy_metric}", scipy_distance,
                                  lambda x, m=scipy_metric: lambda: scipy_distance.pdist(x, m),
                                  one_thread=True)]
                     + ([python_peer("scikit-learn euclidean_distances squared (GEMM: a square "
                                     "matrix, less accurate)", sklearn_pairwise,
                                     lambda x: lambda: sklearn_pairwise.euclidean_distances(
                                         x, squared=True))] if metric == "e" else [])))
    rows.append((f"Spearman matrix N={n(4000)} F=20", lambda: blobs(n(4000), 20, 8, 1),
                 lambda lac, x: lac.distance_matrix(x, "s"),
                 [r_peer("R cor spearman", "stats", "cor(t(x), method = 'spearman')"),
                  python_peer("scipy spearmanr", scipy_stats,
                              lambda x: lambda: scipy_stats.spearmanr(x, axis=1))]))
    rows.append((f"Kendall matrix N={n(4000)} F=20", lambda: blobs(n(4000), 20, 8, 1),
                 lambda lac, x: lac.distance_matrix(x, "k"),
                 [r_peer("R cor kendall", "stats", "cor(t(x), method = 'kendall')")]))
    for count in (10000, 20000):
        rows.append((f"single linkage N={n(count)} F=20", lambda c=count: blobs(n(c), 20, 8, 2),
                     lambda lac, x: lac.tree(x, "s"),
                     [python_peer("fastcluster linkage_vector", fastcluster,
                                  lambda x: lambda: fastcluster.linkage_vector(x, "single"),
                                  one_thread=True)]))
    for method, name in (("m", "complete"), ("a", "average"), ("c", "centroid")):
        rows.append((f"{name} linkage N={n(10000)} F=20", lambda: blobs(n(10000), 20, 8, 2),
                     lambda lac, x, method=method: lac.tree(x, method),
                     [python_peer(f"fastcluster linkage {name}", fastcluster,
                                  lambda x, name=name: lambda: fastcluster.linkage(
                                      x, method=name, metric="euclidean"), one_thread=True)]
                     + ([python_peer("fastcluster linkage_vector centroid", fastcluster,
                                     lambda x: lambda: fastcluster.linkage_vector(
                                         x, method="centroid"), one_thread=True)]
                        if name == "centroid" else [])))
    for count, clusters in ((100000, 8), (10000, 32), (100000, 32)):
        def kmeans_peer(x, clusters=clusters):
            return lambda: sklearn_cluster.KMeans(n_clusters=clusters, n_init=10,
                                                  algorithm="lloyd",
                                                  random_state=0).fit(x).labels_
        rows.append((f"k-means N={n(count)} F=20 K={clusters} 10 starts",
                     lambda c=count, k=clusters: blobs(n(c), 20, k, 3),
                     lambda lac, x, k=clusters: lac.kmeans(x, k, 10),
                     [python_peer("scikit-learn KMeans lloyd", sklearn_cluster, kmeans_peer,
                                  blas_at_one=True),
                      r_peer("R kmeans Hartigan-Wong", "stats",
                             f"kmeans(x, {clusters}, nstart = 10, iter.max = 100)",
                             "fit$cluster")],
                     kmeans_total))
    # The row above again with the peers held to lacuna's stopping rule:
    # random starts iterated until the assignment no longer changes
    # (scikit-learn's tolerance 0, R's Lloyd), the same work per start.
    def kmeans_stable_peer(x):
        return lambda: sklearn_cluster.KMeans(n_clusters=8, n_init=10, init="random", tol=0.0,
                                              max_iter=100000, algorithm="lloyd",
                                              random_state=0).fit(x).labels_
    rows.append((f"k-means N={n(100000)} F=20 K=8 10 starts, peers to a stable assignment",
                 lambda: blobs(n(100000), 20, 8, 3),
                 lambda lac, x: lac.kmeans_random_assignment(x, 8, 10),
                 [python_peer("scikit-learn KMeans lloyd random tol=0", sklearn_cluster,
                              kmeans_stable_peer, blas_at_one=True),
                  r_peer("R kmeans Lloyd", "stats",
                         "kmeans(x, 8, nstart = 10, iter.max = 100000, algorithm = 'Lloyd')",
                         "fit$cluster")],
                 kmeans_total))
    rows.append((f"k-medoids N={n(4000)} F=20 K=8 (ours: default call)",
                 lambda: blobs(n(4000), 20, 8, 4),
                 lambda lac, x: lac.kmedoids(x, 8, 10),
                 [r_peer("R cluster::pam faster", "cluster",
                         "pam(x, 8, variant = 'faster')", "fit$id.med - 1")],
                 kmedoids_total))
    rows.append((f"SOM 10x10 N={n(10000)} F=20 100000 steps",
                 lambda: blobs(n(10000), 20, 8, 5),
                 lambda lac, x: lac.som(x, 10, 100000),
                 [r_peer("R kohonen online", "kohonen",
                         f"som(x, grid = somgrid(10, 10, 'rectangular'), "
                         f"rlen = {max(1, round(100000 / n(10000)))}, mode = 'online')")]))

    # Silhouette widths of the blobs' own partition, Euclidean; the peer in
    # its best configuration (distances by BLAS in chunks).
    def silhouette_labels(x):
        return np.arange(x.shape[0]) % 8
    rows.append((f"silhouette N={n(20000)} F=20 K=8 'E'",
                 lambda: blobs(n(20000), 20, 8, 8),
                 lambda lac, x: lac.silhouette(x, silhouette_labels(x), "E"),
                 [python_peer("scikit-learn silhouette_samples euclidean", sklearn_metrics,
                              lambda x: lambda: sklearn_metrics.silhouette_samples(
                                  x, silhouette_labels(x)))]))

    def weights_peer(x):
        def run():
            d = scipy_distance.pdist(x, "sqeuclidean") / x.shape[1]
            close = d < 3.0
            t = np.zeros_like(d)
            t[close] = 1.0 - d[close] / 3.0
            s = scipy_distance.squareform(t).sum(axis=1)
            return 1.0 / (1.0 + s)
        return run
    rows.append((f"item weights N={n(4000)} F=20", lambda: blobs(n(4000), 20, 8, 6),
                 lambda lac, x: lac.weights(x, 3.0, 1.0),
                 [python_peer("scipy pdist + numpy", scipy_distance, weights_peer,
                              one_thread=True)]))
    for shape in ((5000, 200), (200, 5000)):
        rows.append((f"PCA {shape[0]} x {shape[1]}", lambda s=shape: standard_normal(*s, 7),
                     lambda lac, x: lac.pca(x),
                     [python_peer("LAPACK gesvd (scipy)", scipy_linalg,
                                  lambda x: lambda: scipy_linalg.svd(
                                      x, full_matrices=False, lapack_driver="gesvd")),
                      python_peer("LAPACK gesdd (scipy)", scipy_linalg,
                                  lambda x: lambda: scipy_linalg.svd(
                                      x, full_matrices=False, lapack_driver="gesdd"))]))
    return rows


def with_holes(data, fraction, seed):
    """data with `fraction` of its values missing (NaN) at random, every item
    keeping at least one value."""
    rng = np.random.default_rng(seed)
    holes = rng.random(data.shape) < fraction
    holes[holes.all(axis=1), 0] = False
    out = data.copy()
    out[holes] = np.nan
    return out


def workloads_with_holes(scale, fraction):
    """The workloads that take missing values, on data with holes, against
    the peers that take holes too."""
    def n(count):
        return max(int(count * scale), 50)

    def python_peer(name, module, make, blas_at_one=False):
        return (name, module is not None, ("python-blas-1" if blas_at_one else "python", make))

    def r_peer(name, package, body, outcome=None):
        return (name, package, ("r", body, outcome))

    tag = f"{round(fraction * 100)}% missing"
    rows = [
        (f"distance matrix N={n(3000)} F=200 'e', {tag}",
         lambda: with_holes(blobs(n(3000), 200, 8, 1), fraction, 11),
         lambda lac, x: lac.distance_matrix(x, "e"),
         [python_peer("scikit-learn nan_euclidean_distances", sklearn_pairwise,
                      lambda x: lambda: sklearn_pairwise.nan_euclidean_distances(x)),
          r_peer("R dist euclidean with NA", "stats", "dist(x)")]),
        (f"distance matrix N={n(3000)} F=200 'c', {tag}",
         lambda: with_holes(blobs(n(3000), 200, 8, 1), fraction, 12),
         lambda lac, x: lac.distance_matrix(x, "c"),
         [r_peer("R cor pairwise.complete.obs", "stats",
                 "cor(t(x), use = 'pairwise.complete.obs')")]),
        (f"Spearman matrix N={n(3000)} F=50, {tag}",
         lambda: with_holes(blobs(n(3000), 50, 8, 1), fraction, 13),
         lambda lac, x: lac.distance_matrix(x, "s"),
         [r_peer("R cor spearman pairwise.complete.obs", "stats",
                 "cor(t(x), method = 'spearman', use = 'pairwise.complete.obs')")]),
    ]

    def imputed_kmeans(x):
        def run():
            filled = sklearn_impute.SimpleImputer(strategy="mean").fit_transform(x)
            return sklearn_cluster.KMeans(n_clusters=8, n_init=10,
                                          random_state=0).fit(filled).labels_
        return run

    def total_on_complete_data(x, labels):
        return kmeans_total(blobs(n(100000), 20, 8, 3), labels)
    rows.append((f"k-means N={n(100000)} F=20 K=8 10 starts, {tag}",
                 lambda: with_holes(blobs(n(100000), 20, 8, 3), fraction, 14),
                 lambda lac, x: lac.kmeans(x, 8, 10),
                 [python_peer("scikit-learn KMeans on mean-imputed data",
                              sklearn_impute if sklearn_cluster is not None else None,
                              imputed_kmeans, blas_at_one=True)],
                 total_on_complete_data))
    return rows


def pool_threads():
    """The thread counts of the loaded BLAS and OpenMP pools, as they stand."""
    if threadpoolctl is None:
        return "pools unknown (no threadpoolctl)"
    found = [f"{pool.get('internal_api')} {pool.get('num_threads')}"
             for pool in threadpoolctl.threadpool_info()
             if pool.get("user_api") in ("blas", "openmp")]
    return ", ".join(found) if found else "no BLAS or OpenMP pool loaded"


def lacuna_configuration(lac, threads):
    if not lac.has_threads:
        return "one thread (no CLibSetthreads)"
    return f"n_threads={threads}" if isinstance(lac, Package) else f"CLibSetthreads({threads})"


def run_peer(peer, x, threads, repeat):
    """(seconds, outcome, configuration) of one peer, or raises Skipped."""
    peer_name, needs, (kind, make, *extra) = peer
    if kind.startswith("python"):
        if not needs:
            raise Skipped(f"{peer_name} (not installed)")
        call = make(x)
        if kind == "python-blas-1" and threadpoolctl is not None:
            with threadpoolctl.threadpool_limits(limits=1, user_api="blas"):
                seconds, outcome = timed_with_outcome(call, repeat)
                configuration = pool_threads()
        else:
            seconds, outcome = timed_with_outcome(call, repeat)
            configuration = ("one thread (its own code)" if kind == "python-one-thread"
                             else pool_threads())
        return seconds, outcome, configuration
    if not r_available(needs):
        package = R_PACKAGES.get(needs) or "r-base-core"
        raise Skipped(f"{peer_name} (needs {package})")
    outcome_expression = extra[0] if extra else None
    try:
        # A peer that takes more than 10 s a call is timed once.
        seconds, outcome = run_r(x, needs, make, threads, outcome_expression)
        for _ in range(repeat - 1 if seconds < 10.0 else 0):
            seconds = min(seconds, run_r(x, needs, make, threads, outcome_expression)[0])
    except RuntimeError as failure:
        raise Skipped(f"{peer_name} (failed: {failure})") from None
    return seconds, outcome, f"R, BLAS and OpenMP variables {threads}"


class Skipped(Exception):
    pass


def run_table(lac, rows, threads, repeat):
    print(f"\n## {threads} thread{'s' if threads != 1 else ''}"
          + ("" if threads == 1 or lac.has_threads else
             " (this lacuna has no CLibSetthreads: it runs on one thread)"))
    lac.set_threads(threads)
    limiter = None
    if threadpoolctl is not None:
        limiter = threadpoolctl.threadpool_limits(limits=threads)
    print(f"lacuna: {lacuna_configuration(lac, threads)}. Each peer's configuration is "
          "given as it ran: the thread counts of the BLAS and OpenMP pools (threadpoolctl) "
          "or the variables R was started with.")
    print(TOTALS_NOTE)
    print("| workload | lacuna | lacuna total | peer | peer configuration | peer time | "
          "peer total | ratio |")
    print("|---|---|---|---|---|---|---|---|")

    def total_of(objective, x, outcome):
        return "" if objective is None or outcome is None else f"{objective(x, outcome):.10g}"
    try:
        for name, make_data, make_ours, peers, *rest in rows:
            objective = rest[0] if rest else None
            x = make_data()
            ours, our_outcome = timed_with_outcome(make_ours(lac, x), repeat)
            our_total = total_of(objective, x, our_outcome)
            times, skipped = [], []
            for peer in peers:
                try:
                    seconds, outcome, configuration = run_peer(peer, x, threads, repeat)
                except Skipped as reason:
                    skipped.append(str(reason))
                    continue
                times.append((peer[0], configuration, seconds,
                              total_of(objective, x, outcome)))
            for peer_name, configuration, seconds, total in times:
                print(f"| {name} | {ours:.3f} s | {our_total} | {peer_name} | {configuration} | "
                      f"{seconds:.3f} s | {total} | {ours / seconds:.2f}x |")
            for reason in skipped:
                print(f"| {name} | {ours:.3f} s | {our_total} | skipped: {reason} | | | | |")
            if not times and not skipped:
                print(f"| {name} | {ours:.3f} s | {our_total} | none | | | | |")
            sys.stdout.flush()
    finally:
        if limiter is not None:
            limiter.restore_original_limits()
        lac.set_threads(1)


# ------------------------------------------------------- k-medoids vs pam

# The data sets R ships that pam is judged on, as R expressions (complete
# rows only).
PAM_DATA = (("USArrests", "USArrests"), ("ruspini", "ruspini"), ("iris", "iris[, 1:4]"),
            ("votes.repub", "votes.repub[complete.cases(votes.repub), ]"))
PAM_OPTIONS = (("default", ""), ("pamonce=5", ", pamonce = 5"), ("pamonce=6", ", pamonce = 6"),
               ("variant='faster'", ", variant = 'faster'"))
PAM_CALLS = 200  # calls per timing: one call takes well under a millisecond


def pam_peer(folder):
    """R cluster::pam on each data set (Euclidean dist), k = 2..6, with each
    option: {(set, k, option): (total, seconds per call)}; each set's data
    is written to <folder>/<set>.bin (rows x columns, row-major)."""
    lines = ["suppressPackageStartupMessages(library(cluster))", "set.seed(1)"]
    for name, expression in PAM_DATA:
        path = os.path.join(folder, name + ".bin")
        lines.append(f"x <- as.matrix({expression}); d <- dist(x)")
        lines.append(f"writeBin(as.double(t(x)), '{path}')")
        lines.append(f"cat('shape', '{name}', dim(x), '\\n')")
        lines.append("for (k in 2:6) {")
        for label, option in PAM_OPTIONS:
            lines.append(f"  t <- system.time(for (r in 1:{PAM_CALLS}) p <- pam(d, k{option}))"
                         f"[['elapsed']] / {PAM_CALLS}")
            lines.append(f"  cat('pam', '{name}', k, \"{label}\", "
                         "sprintf('%.17g', p$objective[['swap']] * attr(d, 'Size')), t, '\\n')")
        lines.append("}")
    done = subprocess.run(["Rscript", "-e", "\n".join(lines)], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.strip().splitlines()[-1] if done.stderr else "R failed")
    shapes, results = {}, {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if fields[0] == "shape":
            shapes[fields[1]] = (int(fields[2]), int(fields[3]))
        elif fields[0] == "pam":
            results[(fields[1], int(fields[2]), fields[3])] = (float(fields[4]),
                                                              float(fields[5]))
    return shapes, results


def euclidean_condensed(x):
    """scipy's pdist(x) (Euclidean), or numpy's when scipy is not installed."""
    if scipy_distance is not None:
        return scipy_distance.pdist(x)
    upper = np.triu_indices(len(x), 1)
    return np.sqrt(((x[:, None, :] - x[None, :, :]) ** 2).sum(axis=2))[upper]


def run_pam_table(lac, repeat):
    """lacuna's default k-medoids call (BUILD + SWAP) beside R pam on the
    same Euclidean distances: totals (the goal: ours <= pam's default) and
    time per call (the goal: ours <= pam's fastest option)."""
    print("\n## k-medoids against R cluster::pam (Euclidean distances, one thread)")
    if not isinstance(lac, Package):
        print("(runs through the Python package only)")
        return
    if not r_available("cluster"):
        print("skipped: needs r-cran-cluster")
        return
    with tempfile.TemporaryDirectory() as folder:
        try:
            shapes, peer = pam_peer(folder)
        except RuntimeError as failure:
            print(f"skipped: R failed ({failure})")
            return
        data = {name: np.fromfile(os.path.join(folder, name + ".bin")).reshape(shape)
                for name, shape in shapes.items()}
    print(f"Time per call: the mean of {PAM_CALLS} calls (best of {repeat} for lacuna); "
          "both take the distances ready made (R: a dist object; lacuna: the condensed "
          "vector, its checks and copies included). Totals are sums of distances.")
    print("| data | N | k | lacuna total | pam default total | pam pamonce=6 total | "
          "lacuna random x10 total | lacuna time | pam fastest option | its time | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, _ in PAM_DATA:
        d = euclidean_condensed(data[name])
        for k in range(2, 7):
            ours = lac.lacuna.kmedoids_from_distances(d, k)
            several = lac.lacuna.kmedoids_from_distances(d, k, init="random", passes=10,
                                                         random_state=1)

            def calls(k=k, d=d):
                for _ in range(PAM_CALLS):
                    lac.lacuna.kmedoids_from_distances(d, k)
            seconds = timed(calls, repeat) / PAM_CALLS
            fastest = min((label for label, _ in PAM_OPTIONS),
                          key=lambda label: peer[(name, k, label)][1])
            fastest_seconds = peer[(name, k, fastest)][1]
            ratio = f"{seconds / fastest_seconds:.2f}x" if fastest_seconds > 0 else "n/a"
            print(f"| {name} | {len(data[name])} | {k} | {ours.error:.10g} | "
                  f"{peer[(name, k, 'default')][0]:.10g} | "
                  f"{peer[(name, k, 'pamonce=6')][0]:.10g} | {several.error:.10g} | "
                  f"{seconds * 1e3:.3f} ms | {fastest} | {fastest_seconds * 1e3:.3f} ms | "
                  f"{ratio} |")
            sys.stdout.flush()


def python_blas():
    """The BLAS numpy, scipy and scikit-learn call, as threadpoolctl finds it
    (Debian's alternatives pick OpenBLAS where it is installed, the
    reference BLAS otherwise)."""
    if threadpoolctl is None:
        return "unknown (no threadpoolctl)"
    found = [f"{pool.get('internal_api')} {pool.get('version') or ''}".strip()
             + (f" ({pool['architecture']} kernels)" if pool.get("architecture") else "")
             for pool in threadpoolctl.threadpool_info() if pool.get("user_api") == "blas"]
    return ", ".join(found) if found else "none threadpoolctl knows (Debian's reference BLAS)"


def python_openmp():
    if threadpoolctl is None:
        return "unknown (no threadpoolctl)"
    found = [pool.get("prefix") or pool.get("internal_api")
             for pool in threadpoolctl.threadpool_info() if pool.get("user_api") == "openmp"]
    return ", ".join(found) if found else "not loaded"


# ------------------------------------------- k-means, default against default

def line_of_blobs(items, features, seed, gap=3.0, count=5):
    """`count` unit-variance blobs whose centres lie `gap` apart on a line
    in a random direction (so that every feature carries a share of it)."""
    rng = np.random.default_rng(seed)
    truth = np.arange(items) % count
    direction = rng.standard_normal(features)
    direction /= np.linalg.norm(direction)
    data = rng.standard_normal((items, features)) + gap * truth[:, None] * direction[None, :]
    return data, truth


def kmeans_default_sets(scale):
    """(name, k, data maker(seed)) of the quality rows."""
    def n(count):
        return max(int(count * scale), 200)

    sets = []
    for items in (20_000, 100_000):
        for centres in (8, 32):
            sets.append((f"{centres} blobs N={n(items)} F=20", centres,
                         lambda seed, i=n(items), c=centres: blobs(i, 20, c, seed)))
    sets.append((f"5 blobs 3 sd apart in a line N={n(20_000)} F=20", 5,
                 lambda seed: line_of_blobs(n(20_000), 20, seed)[0]))
    try:
        from sklearn.datasets import load_digits
        digits = load_digits().data.astype(np.float64)
        sets.append(("digits (1797 x 64)", 10, lambda seed: digits))
    except ImportError:
        pass
    return sets


def r_kmeans_default(data, k, seed, threads):
    """R's kmeans(x, k, nstart = 10): (seconds, labels 0 .. k - 1)."""
    values = r_output(data, f"set.seed({seed})\n"
                      f"t <- system.time(fit <- kmeans(x, {k}, nstart = 10))[['elapsed']]\n"
                      "cat(t, fit$cluster - 1)\n", threads).split()
    return float(values[0]), np.array(values[1:], dtype=np.intp)


def sklearn_kmeans_default(data, k, seed, threads):
    """scikit-learn's KMeans(n_clusters=k, random_state=seed) with OpenMP at
    `threads` and BLAS at 1: (seconds, labels)."""
    import warnings
    with threadpoolctl.threadpool_limits(limits=threads, user_api="openmp"), \
            threadpoolctl.threadpool_limits(limits=1, user_api="blas"), \
            warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)  # n_init's coming default
        start = time.perf_counter()
        fit = sklearn_cluster.KMeans(n_clusters=k, random_state=seed).fit(data)
        return time.perf_counter() - start, fit.labels_


def lacuna_kmeans_default(lacuna, data, k, seed, threads):
    start = time.perf_counter()
    result = lacuna.kcluster(data, k, random_state=seed, n_threads=threads)
    return time.perf_counter() - start, result.labels


def run_kmeans_defaults(scale, seeds, with_r):
    """Quality and time of the default calls: lacuna.kcluster(x, k),
    scikit-learn KMeans(k) and R kmeans(x, k, nstart = 10), each with the
    squared Euclidean total recomputed from its labels."""
    import lacuna
    usable = len(os.sched_getaffinity(0))
    print("\n## k-means, default call against default call (one thread)")
    print("Total = squared Euclidean sum recomputed from the labels; "
          "ratio = lacuna's total / scikit-learn's.")
    print("| data | seed | lacuna s | lacuna total | sklearn s | sklearn total | total ratio "
          "| R nstart=10 s | R total |")
    print("|---|---|---|---|---|---|---|---|---|")
    worst = {}
    for name, k, make in kmeans_default_sets(scale):
        for seed in seeds:
            x = make(seed)
            ours, labels = lacuna_kmeans_default(lacuna, x, k, seed, 1)
            mine = kmeans_total(x, labels)
            peer, peer_labels = sklearn_kmeans_default(x, k, seed, 1)
            theirs = kmeans_total(x, peer_labels)
            r_cells = "| |"
            if with_r:
                try:
                    r_seconds, r_labels = r_kmeans_default(x, k, seed, 1)
                    r_cells = f"| {r_seconds:.3f} | {kmeans_total(x, r_labels):.6g} |"
                except RuntimeError as failure:
                    r_cells = f"| failed: {failure} | |"
            worst[name] = max(worst.get(name, 0.0), mine / theirs)
            print(f"| {name} | {seed} | {ours:.3f} | {mine:.8g} | {peer:.3f} | {theirs:.8g} | "
                  f"{mine / theirs:.6f} {r_cells}")
            sys.stdout.flush()
    print("\nWorst total ratio per data set: " +
          "; ".join(f"{name} {ratio:.6f}" for name, ratio in worst.items()))

    print("\n## k-means with 5% of the values missing at random (lacuna only)")
    print("ARI against the partition lacuna finds on the complete data; the ceiling is the "
          "ARI of the gapped items assigned to the complete data's centroids; against the "
          "generating labels for reference.")
    from sklearn.metrics import adjusted_rand_score
    for seed in seeds:
        x, truth = line_of_blobs(max(int(20_000 * scale), 200), 20, seed)
        full = lacuna.kcluster(x, 5, random_state=seed)
        gapped = x.copy()
        gapped[np.random.default_rng(seed + 100).random(x.shape) < 0.05] = np.nan
        result = lacuna.kcluster(gapped, 5, random_state=seed)
        ceiling, _ = lacuna.assign(gapped, full.centroids)
        print(f"- seed {seed}: ARI {adjusted_rand_score(full.labels, result.labels):.4f} "
              f"(ceiling {adjusted_rand_score(full.labels, ceiling):.4f}); against the "
              f"generating labels {adjusted_rand_score(truth, result.labels):.4f}, the "
              f"complete data's {adjusted_rand_score(truth, full.labels):.4f}")

    print("\n## k-means speed, default calls, N=100,000 F=20 K=8 (best of 3)")
    x = blobs(max(int(100_000 * scale), 200), 20, 8, 1)
    for threads in sorted({1, usable}):
        ours = min(lacuna_kmeans_default(lacuna, x, 8, 1, threads)[0] for _ in range(3))
        peer = min(sklearn_kmeans_default(x, 8, 1, threads)[0] for _ in range(3))
        print(f"- {threads} thread(s): lacuna {ours:.3f} s, scikit-learn {peer:.3f} s, "
              f"ratio {ours / peer:.2f}x")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--lib", default=os.path.join(here, "..", "build", "liblacuna.so.1"))
    parser.add_argument("--through", choices=("package", "ctypes"), default="package")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--only", nargs="*", default=[])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--single-only", action="store_true")
    parser.add_argument("--multi-only", action="store_true",
                        help="only the table on every usable core (skips the one-thread "
                             "table and the pam table)")
    parser.add_argument("--no-holes", action="store_true")
    parser.add_argument("--record", metavar="PATH")
    parser.add_argument("--kmeans-defaults", action="store_true",
                        help="only the k-means default-call quality and speed rows")
    parser.add_argument("--seeds", type=int, nargs="*", default=[1, 2, 3, 4, 5])
    parser.add_argument("--no-r", action="store_true")
    options = parser.parse_args()
    if options.record:
        sys.stdout = Recorder(options.record)
    if options.kmeans_defaults:
        Package(options.lib)  # puts the package on the path
        run_kmeans_defaults(options.scale, options.seeds, not options.no_r)
        if options.record:
            sys.stdout.close()
        return

    lac = Package(options.lib) if options.through == "package" else Lacuna(options.lib)
    rows = [r for r in workloads(options.scale)
            if not options.only or any(word in r[0] for word in options.only)]
    missing = [name for name, module in (("python3-scipy", scipy_distance),
                                         ("python3-sklearn", sklearn_cluster),
                                         ("python3-fastcluster", fastcluster),
                                         ("python3-threadpoolctl", threadpoolctl))
               if module is None]
    if shutil.which("Rscript") is None:
        missing.append("r-base-core")
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            cpu = next(line.split(":", 1)[1].strip() for line in info
                       if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    print(f"# lacuna against its peers, {time.strftime('%Y-%m-%d')}, {cpu}, {CORES} cores")
    print("Ratio = lacuna's time / the peer's, one row per peer (below 1: lacuna is faster); "
          f"best of {options.repeat} run(s) each; lacuna through "
          + ("its Python package." if options.through == "package" else "ctypes."))
    print(f"The Python peers' BLAS: {python_blas()}; OpenMP: {python_openmp()}.")
    if missing:
        print("Not installed, skipped: " + ", ".join(missing))
    holes = [] if options.no_holes else [
        r for fraction in (0.05, 0.2) for r in workloads_with_holes(options.scale, fraction)
        if not options.only or any(word in r[0] for word in options.only)]
    if not options.multi_only:
        run_table(lac, rows + holes, 1, options.repeat)
        if not options.only or any(word in "k-medoids pam" for word in options.only):
            run_pam_table(lac, options.repeat)
    if not options.single_only and (CORES > 1 or options.multi_only):
        run_table(lac, rows + holes, CORES, options.repeat)
    if options.record:
        sys.stdout.close()


class Recorder:
    """Prints as usual and keeps the text, which close() writes into the
    record file between its marker lines (the rest of the file is kept)."""
    BEGIN = "<!-- compare_peers.py writes from here -->"
    END = "<!-- compare_peers.py writes up to here -->"

    def __init__(self, path):
        self.path, self.parts, self.out = path, [], sys.__stdout__

    def write(self, text):
        self.parts.append(text)
        return self.out.write(text)

    def flush(self):
        self.out.flush()

    def close(self):
        sys.stdout = self.out
        try:
            with open(self.path) as existing:
                text = existing.read()
        except FileNotFoundError:
            text = f"{self.BEGIN}\n{self.END}\n"
        if self.BEGIN not in text or self.END not in text:
            text = text.rstrip("\n") + f"\n\n{self.BEGIN}\n{self.END}\n"
        head, rest = text.split(self.BEGIN, 1)
        _, tail = rest.split(self.END, 1)
        report = "".join(self.parts).replace("\n## ", "\n### ").replace("# lacuna", "## lacuna", 1)
        temporary = self.path + ".part"
        with open(temporary, "w") as record:
            record.write(f"{head}{self.BEGIN}\n{report.strip()}\n{self.END}{tail}")
        os.replace(temporary, self.path)


if __name__ == "__main__":
    main()
