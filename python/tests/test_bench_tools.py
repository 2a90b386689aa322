"""The benchmark tools' own arithmetic: the totals compare_peers prints
beside the k-means and k-medoids times, and the part of callgrind's dumps
that instruction_counts counts."""
import importlib
import os
import sys

import numpy as np
import pytest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")


@pytest.fixture(scope="module")
def bench_module():
    """Imports a bench script, keeping this process's environment as it was
    (compare_peers pins the thread variables when it is loaded)."""
    saved = dict(os.environ)
    sys.path.insert(0, BENCH)
    try:
        yield importlib.import_module
    finally:
        sys.path.remove(BENCH)
        os.environ.clear()
        os.environ.update(saved)


def test_kmeans_total_is_the_within_cluster_pair_identity(bench_module):
    # sum over clusters of sum ||x - mean||^2 = sum over clusters of
    # sum over pairs ||x_i - x_j||^2 / n_c.
    peers = bench_module("compare_peers")
    rng = np.random.default_rng(3)
    x = rng.standard_normal((40, 4))
    labels = rng.integers(0, 5, size=40)
    pairs = 0.0
    for c in np.unique(labels):
        members = x[labels == c]
        gaps = members[:, None, :] - members[None, :, :]
        pairs += (gaps ** 2).sum() / (2 * len(members))
    assert peers.kmeans_total(x, labels) == pytest.approx(pairs, rel=1e-12)


def test_kmedoids_total_is_the_nearest_medoid_sum_however_the_medoids_come(bench_module):
    peers = bench_module("compare_peers")
    from scipy.spatial.distance import cdist
    x = np.random.default_rng(4).standard_normal((30, 3))
    medoids = np.array([2, 17, 9])
    brute = cdist(x, x[medoids]).min(axis=1).sum()
    # As a medoid list (the package, R's id.med) or one medoid per item
    # (CLibKmedoids's clusterid).
    per_item = medoids[cdist(x, x[medoids]).argmin(axis=1)]
    for given in (medoids, medoids[::-1], per_item):
        assert peers.kmedoids_total(x, given) == pytest.approx(brute, rel=1e-12)


START = "--dump-after=benchmark::State::StartKeepRunning()"
RESUME = "--dump-after=benchmark::State::ResumeTiming()"
PAUSE = "--dump-before=benchmark::State::PauseTiming()"
FINISH = "--dump-before=benchmark::State::FinishKeepRunning()"
END = "Program termination"


@pytest.mark.parametrize("parts, counted", [
    # StartKeepRunning resumes the timing inside itself: set-up before it
    # and the tail after the loop are left out.
    ([(RESUME, 9000), (START, 0), (FINISH, 50), (PAUSE, 20), (END, 700)], 50),
    # Work between PauseTiming and ResumeTiming is left out.
    ([(RESUME, 9000), (START, 0), (PAUSE, 40), (RESUME, 500), (FINISH, 60), (PAUSE, 20),
      (END, 700)], 100),
    # Two batches: the last, whose iterations Google Benchmark reports.
    ([(RESUME, 9000), (START, 0), (FINISH, 7), (PAUSE, 20), (RESUME, 3), (START, 0),
      (FINISH, 70), (PAUSE, 20), (END, 700)], 70),
])
def test_instruction_counts_take_the_timed_parts_of_the_last_batch(bench_module, parts,
                                                                    counted):
    assert bench_module("instruction_counts").timed_instructions(parts) == counted


def test_instruction_counts_refuse_a_run_without_a_timed_loop(bench_module):
    with pytest.raises(RuntimeError, match="no timed loop"):
        bench_module("instruction_counts").timed_instructions([(END, 100)])
