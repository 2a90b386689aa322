"""Seeds, the generator state, threads and the lock."""
import threading

import numpy as np
import pytest

import lacuna
from conftest import needs

pytestmark = needs("CLibSetrandomstate", "CLibGetrandomstate")

RANDOMISED = {
    # From random assignments, whose one pass ends where its start leads
    # (k-means++ with single moves finds iris' best 3 clusters from any seed).
    "kcluster": lambda x, s, **o: lacuna.kcluster(x, 3, passes=1, init="assignment",
                                                  single_moves=False, random_state=s,
                                                  **o).labels,
    "kmedians": lambda x, s, **o: lacuna.kcluster(x, 3, passes=1, method="median",
                                                  random_state=s, **o).labels,
    "kmedoids": lambda x, s, **o: lacuna.kmedoids(x, 3, init="random", passes=1,
                                                  random_state=s, **o).labels,
    "kmedoids_from_distances": lambda x, s, **o: lacuna.kmedoids_from_distances(
        lacuna.distance_matrix(x), 3, init="random", passes=1, random_state=s,
        **o).labels,
    "som": lambda x, s, **o: lacuna.som(x, (3, 3), iterations=500, random_state=s, **o).cells,
}


@pytest.mark.parametrize("name", sorted(RANDOMISED))
def test_the_same_seed_gives_the_same_result(iris, name):
    first = RANDOMISED[name](iris, 42)
    RANDOMISED[name](iris, 7)  # another seed in between changes nothing
    np.testing.assert_array_equal(first, RANDOMISED[name](iris, 42))
    results = {RANDOMISED[name](iris, seed).tobytes() for seed in range(6)}
    assert len(results) > 1, "six seeds gave one result: the seed is not used"


def test_seeds_map_into_the_generators_range_and_set_that_state():
    for seed in (0, 1, -1, 2**31, 2**64 + 5, 10**30):
        a, b = lacuna.seed_to_state(seed)
        assert 1 <= a <= 2147483562 and 1 <= b <= 2147483398
    lacuna.set_random_state(*lacuna.seed_to_state(3))
    assert lacuna.get_random_state() == lacuna.seed_to_state(3)
    assert lacuna.seed_to_state(3) != lacuna.seed_to_state(4)


def test_none_continues_the_stream(iris):
    lacuna.set_random_state(12345, 67890)
    lacuna.kcluster(iris, 3, passes=1)
    moved = lacuna.get_random_state()
    assert moved != (12345, 67890)
    lacuna.kcluster(iris, 3, passes=1)
    assert lacuna.get_random_state() != moved


@needs("CLibSetthreads", "CLibHierarchicalTree", "CLibGetdistancematrix")
def test_thread_counts_give_the_same_bits(gappy, iris):
    for threads in (1, 3):
        assert lacuna.available_cores() >= 1
        d = lacuna.distance_matrix(iris, metric="s", n_threads=threads)
        t = lacuna.tree(iris, method="a", n_threads=threads)
        k = lacuna.kcluster(iris, 4, passes=2, random_state=9, n_threads=threads)
        if threads == 1:
            first = (d, t.raw_heights, k.labels, k.error)
        else:
            assert np.array_equal(d, first[0]) and np.array_equal(t.raw_heights, first[1])
            assert np.array_equal(k.labels, first[2]) and k.error == first[3]


def test_concurrent_callers_get_what_they_would_alone(iris):
    alone = lacuna.kcluster(iris, 3, passes=2, random_state=5).labels
    results, errors = [], []

    def work():
        try:
            results.append(lacuna.kcluster(iris, 3, passes=2, random_state=5).labels)
        except Exception as exc:  # pragma: no cover - reported below
            errors.append(exc)

    workers = [threading.Thread(target=work) for _ in range(6)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    assert not errors
    assert all(np.array_equal(r, alone) for r in results) and len(results) == 6


def test_other_threads_run_while_the_library_works(iris):
    """ctypes.CDLL releases the GIL during a call: a second thread makes
    progress in the middle of a long call.  With the GIL held it could run
    only before the call began or after it returned."""
    import time
    finished = threading.Event()
    progress = []

    def count():
        steps = 0
        while not finished.is_set():
            steps += 1
            if steps % 1000 == 0:
                progress.append(time.perf_counter())

    worker = threading.Thread(target=count)
    worker.start()
    try:
        start = time.perf_counter()
        lacuna.som(iris, (4, 4), iterations=1500000, random_state=1, n_threads=1)
        end = time.perf_counter()
    finally:
        finished.set()
        worker.join()
    quarter = (end - start) / 4
    assert any(start + quarter < t < end - quarter for t in progress)
