"""lacuna.dask on a LocalCluster of two worker processes, against the
one-machine functions and independent definitions."""
import os
import signal
import subprocess
import sys

import numpy as np
import pytest

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")

import lacuna  # noqa: E402
import lacuna.dask as ld  # noqa: E402
from lacuna.dask._one_machine import one  # noqa: E402


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=":0")
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def blobs(seed, n=1200, f=6, k=4, holes=0.05, spread=12.0):
    """Well-separated Gaussian blobs with holes, shuffled; (data, truth, centres)."""
    rng = np.random.default_rng(seed)
    centres = rng.normal(0.0, spread, (k, f))
    truth = rng.integers(k, size=n)
    x = centres[truth] + rng.normal(size=(n, f))
    x[rng.random(x.shape) < holes] = np.nan
    return x, truth, centres


def ari(a, b):
    from sklearn.metrics import adjusted_rand_score
    return adjusted_rand_score(a, b)


@pytest.mark.parametrize("metric", ["e", "b"])
@pytest.mark.parametrize("chunks", [250, 97, (0, 500, 0, 700)])
def test_chunkwise_gives_the_one_machine_bits(client, metric, chunks):
    x, _, centres = blobs(1)
    centroids = centres + 0.5
    centroids[1, 2] = np.nan  # a centroid with a hole
    d = da.from_array(x, chunks=(chunks, -1))
    w = np.array([1.0, 2.0, 0.5, 1.0, 0.25, 3.0])
    labels, distances = ld.assign(d, centroids, metric=metric, weights=w)
    want_labels, want_distances = one.assign(x, centroids, metric=metric, weights=w)
    assert np.array_equal(labels.compute(), want_labels)
    assert np.array_equal(distances.compute(), want_distances)
    assert np.array_equal(ld.distances_to(d, centroids, metric=metric, weights=w).compute(),
                          one.distances_to(x, centroids, metric=metric, weights=w))


def _same_partition_as_one_machine(x, start, chunks, method="mean", metric="e"):
    k = start.shape[0]
    got = ld.kmeans(da.from_array(x, chunks=(chunks, -1)), k, init=start, method=method,
                    metric=metric)
    want = one.kcluster(x, k, init=start, method=method, metric=metric, single_moves=False)
    assert got.converged
    assert np.array_equal(got.labels.compute(), want.labels)
    scale = np.nanmax(np.abs(want.centroids))
    np.testing.assert_allclose(got.centroids, want.centroids, rtol=1e-12, atol=1e-12 * scale)
    assert got.total == pytest.approx(want.error, rel=1e-12)
    return got


@pytest.mark.parametrize("method, metric, chunks", [
    ("mean", "e", 250), ("mean", "e", 97), ("mean", "e", (0, 1100, 0, 100)),
    ("mean", "b", 250), ("median", "e", 250)])
def test_kmeans_from_given_centroids_is_the_one_machine_partition(client, method, metric,
                                                                  chunks):
    # Overlapping blobs and a poor start: several steps, items near borders.
    x, _, _ = blobs(2, spread=2.0)
    start = np.array(x[[0, 1, 2, 3]])
    start[np.isnan(start)] = 0.0
    got = _same_partition_as_one_machine(x, start, chunks, method, metric)
    assert got.steps > 2


def _moves_all_at_once(x, start, k):
    """Lloyd's iteration with every item moved at once (None when it empties a
    cluster): the rule the in-order sweep departs from."""
    labels = np.argmin(((x[:, None, :] - start[None]) ** 2).sum(axis=2), axis=1)
    for _ in range(100):
        if np.bincount(labels, minlength=k).min() == 0:
            return None
        centres = np.array([x[labels == c].mean(axis=0) for c in range(k)])
        d = ((x[:, None, :] - centres[None]) ** 2).sum(axis=2)
        new = np.argmin(d, axis=1)
        if np.array_equal(new, labels):
            return labels
        labels = new
    return labels


@pytest.mark.parametrize("chunks", [4, 5, 12])
def test_a_cluster_run_down_to_one_item_keeps_it_as_on_one_machine(client, chunks):
    # Moving every item at once empties a cluster here; the in-order sweep
    # keeps the last item of it, and so must the chunked steps.
    rng = np.random.default_rng(954)
    x = rng.normal(size=(12, 2))
    start = x[rng.choice(12, 3, replace=False)]
    assert _moves_all_at_once(x, start, 3) is None
    got = _same_partition_as_one_machine(x, start, chunks)
    assert np.bincount(got.labels.compute(), minlength=3).min() >= 1


@pytest.mark.parametrize("init", ["k-means||", "k-means++"])
def test_the_starts_find_separated_blobs(client, init):
    x, truth, _ = blobs(3, n=3000, k=8)
    got = ld.kmeans(da.from_array(x, chunks=(400, -1)), 8, init=init, random_state=5)
    assert ari(truth, got.labels.compute()) >= 0.99


def test_a_run_is_repeatable_for_a_chunking_and_seed(client):
    x, _, _ = blobs(4, spread=3.0)
    d = da.from_array(x, chunks=(300, -1))
    runs = [ld.kmeans(d, 5, random_state=11) for _ in range(2)]
    assert np.array_equal(runs[0].centroids, runs[1].centroids)
    assert runs[0].total == runs[1].total


def test_a_worker_killed_mid_run_changes_nothing(client):
    x, _, _ = blobs(5, n=4000, spread=2.0)
    d = da.from_array(x, chunks=(250, -1))
    start = np.nan_to_num(x[:6])
    quiet = ld.kmeans(d, 6, init=start)
    assert quiet.steps >= 3
    killed = []

    def kill_one(step, total):
        if step == 2:
            pid = next(iter(client.run(os.getpid).values()))
            os.kill(pid, signal.SIGKILL)
            killed.append(pid)

    loud = ld.kmeans(d, 6, init=start, callback=kill_one)
    assert killed
    assert np.array_equal(loud.labels.compute(), quiet.labels.compute())
    assert np.array_equal(loud.centroids, quiet.centroids, equal_nan=True)
    assert loud.total == quiet.total and loud.steps == quiet.steps
    client.wait_for_workers(2)


def test_total_is_the_one_machine_error(client):
    x, _, centres = blobs(6)
    want = one.kcluster(x, 4, init=centres, single_moves=False)
    got = ld.total(da.from_array(x, chunks=(200, -1)), want.labels, want.centroids)
    assert got == pytest.approx(want.error, rel=1e-12)


def test_clara_keeps_the_sample_with_the_lowest_total(client):
    x, truth, _ = blobs(7, n=2000)
    d = da.from_array(x, chunks=(300, -1))
    got = ld.clara(d, 4, samples=4, random_state=2)
    assert np.array_equal(got.medoid_values, x[got.medoids], equal_nan=True)
    labels, distances = one.assign(x, x[got.medoids])
    assert np.array_equal(got.labels.compute(), labels)
    assert got.total == pytest.approx(distances.sum(), rel=1e-12)
    assert got.total == got.sample_totals.min()
    assert ari(truth, labels) >= 0.99


def _batch_map_by_definition(x, cells, grid, radii):
    """Kohonen's batch map written out: cell c becomes sum_i h(c, bmu_i) x_i /
    sum_i h(c, bmu_i), feature by feature over the present values."""
    gx, gy = grid
    xy = np.array([(i, j) for i in range(gx) for j in range(gy)])
    present = ~np.isnan(x)
    values = np.where(present, x, 0.0)
    for r in radii:
        bmu = one.assign(x, cells)[0]
        h = np.exp(-((xy[:, None] - xy[bmu][None]) ** 2).sum(axis=2) / (2 * r * r))
        cells = np.where(h @ present > 0, (h @ values) / (h @ present), cells)
    return cells


def test_batch_som_is_kohonens_batch_map(client):
    x, _, _ = blobs(8, n=600)
    rng = np.random.default_rng(0)
    start = rng.normal(size=(3 * 2, x.shape[1]))
    got = ld.som(da.from_array(x, chunks=(128, -1)), (3, 2), epochs=3, radius=2.0,
                 final_radius=1.0, init=start)
    want = _batch_map_by_definition(x, start, (3, 2), [2.0, 1.5, 1.0])
    np.testing.assert_allclose(got.cells.reshape(6, -1), want, rtol=1e-10)
    cells = one.assign(x, want)[0]
    assert np.array_equal(got.cell_of_item.compute(), np.stack([cells // 2, cells % 2], 1))
    assert got.counts.sum() == x.shape[0]


@pytest.mark.parametrize("holes", [0.0, 0.05])
def test_silhouette_of_the_whole_sample_is_scikit_learns(client, holes):
    from sklearn.metrics import silhouette_score
    from sklearn.metrics.pairwise import nan_euclidean_distances
    x, truth, _ = blobs(9, n=500, holes=holes, spread=3.0)
    got = ld.silhouette(da.from_array(x, chunks=(100, -1)), truth, sample_size=500)
    reference = nan_euclidean_distances(x)
    assert np.isfinite(reference).all()  # every pair shares a feature
    want = silhouette_score(reference, truth, metric="precomputed")
    assert got == pytest.approx(want, rel=1e-12)


def test_bad_input_is_refused_before_any_work(client):
    from dask import delayed

    def never(*_):
        raise AssertionError("a chunk was computed")
    hidden = da.from_delayed(delayed(never)(), shape=(10, 4), dtype=np.float64)
    split = da.concatenate([hidden[:, :2], hidden[:, 2:]], axis=1)
    for call in (lambda: ld.kmeans(split, 2), lambda: ld.assign(split, np.zeros((2, 4))),
                 lambda: ld.clara(split, 2), lambda: ld.som(split, (2, 1))):
        with pytest.raises(ValueError, match="split along the features"):
            call()
    with pytest.raises(ValueError, match=r"\(k, 4\)"):
        ld.assign(hidden, np.zeros((2, 3)))
    with pytest.raises(ValueError, match="more than the 10 items"):
        ld.kmeans(hidden, 11)
    x = np.ones((20, 3))
    x[7, 1] = np.inf
    for call in (lambda d: ld.kmeans(d, 2), lambda d: ld.clara(d, 2),
                 lambda d: ld.assign(d, np.zeros((2, 3)))):
        with pytest.raises(ValueError, match="infinite"):
            call(da.from_array(x, chunks=(5, -1)))


def test_the_package_imports_without_dask():
    code = ("import sys; sys.modules['dask'] = None; sys.modules['distributed'] = None; "
            "import lacuna, lacuna.cli; assert 'dask' not in [m.split('.')[0] for m in "
            "sys.modules if sys.modules[m] is not None]")
    subprocess.run([sys.executable, "-c", code], check=True, env=os.environ.copy())


def test_kmedians_from_summarised_chunks_stays_near_the_exact_medians(client):
    # 1200 items in one chunk: each cluster sends quantile summaries.
    x, _, centres = blobs(10, n=1200, spread=20.0)
    got = ld.kmeans(da.from_array(x, chunks=(1200, -1)), 4, init=centres, method="median")
    want = one.kcluster(x, 4, init=centres, method="median", single_moves=False)
    assert np.array_equal(got.labels.compute(), want.labels)
    assert np.max(np.abs(got.centroids - want.centroids)) < 0.05


def test_every_worker_loads_this_library(client):
    found = ld.library_on_workers(client)
    assert len(found) == 2
    assert all(v == (lacuna.LIBRARY_PATH, lacuna.library_version()) for v in found.values())


def test_the_command_line_runs_kmeans_on_a_local_cluster(tmp_path):
    from conftest import DATA
    from lacuna._table import read_table
    iris = os.path.join(DATA, "iris.tsv")
    labels, centroids = tmp_path / "labels.tsv", tmp_path / "centroids.tsv"
    done = subprocess.run([sys.executable, "-m", "lacuna", "kmeans", iris, "-k", "3",
                           "--dask", "local:2", "--seed", "1", "--out", labels,
                           "--centroids", centroids], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "100% Completed" in done.stderr and "on Dask (local:2)" in done.stderr
    assert done.stdout == ""
    got = np.loadtxt(labels, skiprows=1, usecols=1, dtype=int)
    values = read_table(iris).values
    # converged: every flower is nearest to its cluster's centroid
    assert np.array_equal(got, one.assign(values, np.loadtxt(centroids, skiprows=1)[:, 1:])[0])
    bad = subprocess.run([sys.executable, "-m", "lacuna", "kmeans", iris, "-k", "3",
                          "--dask", "local:zero"], capture_output=True, text=True)
    assert bad.returncode == 2 and "local:N needs a number" in bad.stderr


@pytest.mark.parametrize("n, k, moving, idle", [(0, 3, 0.0, 0.0), (50, 1, 0.0, 0.5),
                                                (200, 4, 0.02, 0.1), (200, 4, 0.6, 0.0),
                                                (300, 7, 0.3, 0.9), (40, 40, 1.0, 0.2),
                                                (300, 300, 0.9, 0.1)])
def test_least_before_from_the_moved_items_is_the_item_by_item_count(n, k, moving, idle):
    # The host's check of a chunk: for each cluster, the lowest net change of
    # its size before any member that matters, counted item by item (the last
    # case is too wide for the table and goes cluster by cluster).
    from lacuna.dask._chunks import least_before
    rng = np.random.default_rng(n + k)
    labels = rng.integers(k, size=n).astype(np.int32)
    move = rng.random(n) < moving if k > 1 else np.zeros(n, dtype=bool)
    new = np.where(move, (labels + rng.integers(1, max(k, 2), size=n)) % k, labels)
    new = new.astype(np.int32)
    move = new != labels
    matters = move | (rng.random(n) >= idle)
    want = np.full(k, np.inf)
    size_change = np.zeros(k, dtype=np.int64)
    for i in range(n):
        c = labels[i]
        if matters[i]:
            want[c] = min(want[c], size_change[c])
        if move[i]:
            size_change[c] -= 1
            size_change[new[i]] += 1
    assert np.array_equal(least_before(labels, new, move, matters, k), want)
