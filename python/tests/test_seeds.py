"""Seeds, the generator state, threads and the lock."""
import threading

import numpy as np
import pytest

import lacuna
from conftest import needs

pytestmark = needs("CLibSetrandomstate", "CLibGetrandomstate")

RANDOMISED = {
    "kcluster": lambda x, s, **o: lacuna.kcluster(x, 3, passes=1, random_state=s, **o).labels,
    "kmedians": lambda x, s, **o: lacuna.kcluster(x, 3, passes=1, method="median",
                                                  random_state=s, **o).labels,
    "kmedoids": lambda x, s, **o: lacuna.kmedoids(x, 3, passes=1, random_state=s,
                                                  **o).labels,
    "kmedoids_from_distances": lambda x, s, **o: lacuna.kmedoids_from_distances(
        lacuna.distance_matrix(x), 3, passes=1, random_state=s, **o).labels,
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
    """ctypes.CDLL releases the GIL during a call: a counting thread keeps
    counting at a good part of its free rate while a long call runs (with
    the GIL held it would count only during the Python around the call)."""
    import time
    finished = threading.Event()
    counter = [0]

    def count():
        while not finished.is_set():
            counter[0] += 1

    worker = threading.Thread(target=count)
    worker.start()
    try:
        begin, start = counter[0], time.perf_counter()
        time.sleep(0.05)
        free_rate = (counter[0] - begin) / (time.perf_counter() - start)
        begin, start = counter[0], time.perf_counter()
        lacuna.som(iris, (4, 4), iterations=1500000, random_state=1, n_threads=1)
        rate = (counter[0] - begin) / (time.perf_counter() - start)
    finally:
        finished.set()
        worker.join()
    assert rate > 0.2 * free_rate
