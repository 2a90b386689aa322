#!/usr/bin/env python3
"""Differential driver: calls every 1.0 and 1.1 export of two builds of the
library on the same random argument sets and reports any output that
differs in a single bit; with --with-1.2, the 1.2 exports too (both builds
must have them).

    scripts/differential.py OLD/liblacuna.so NEW/liblacuna.so [--cases 300] [--seed 1]
                            [--with-1.2]

Exit status 0 when every output of every case is the same bits, 1 otherwise.
Used after a change that must not move a result: the ten and the 1.1
exports promise the same bits from release to release.
"""
import argparse
import ctypes as C
import sys

import numpy as np

METRICS = b"ebcauxsk" + b"zEqB"  # the eight, then codes the ten read as 'e'
TREE_METHODS = b"smac"
METRICS_1_2 = b"ebcauxskEqB"  # every code the 1.2 exports take
LINKAGE_METHODS = b"smaqcdwWCD"
DOUBLE_P, INT_P = C.POINTER(C.c_double), C.POINTER(C.c_int)


class Adjust(C.Structure):
    _fields_ = [("log_transform", C.c_int), ("center_mean", C.c_int),
                ("center_median", C.c_int), ("normalize", C.c_int)]


def rows_of(array):
    """Row pointers into a C-contiguous 2-D array (kept alive by the array)."""
    pointer_type = DOUBLE_P if array.dtype == np.float64 else INT_P
    base = array.ctypes.data
    step = array.strides[0]
    table = (pointer_type * max(array.shape[0], 1))()
    for i in range(array.shape[0]):
        table[i] = C.cast(base + i * step, pointer_type)
    return table


def ptr(array):
    return array.ctypes.data_as(DOUBLE_P if array.dtype == np.float64 else INT_P)


class Case:
    """One random argument set, made again identically for each library."""

    def __init__(self, seed):
        rng = np.random.default_rng(seed)
        self.rows = int(rng.integers(1, 14))
        self.columns = int(rng.integers(1, 9))
        self.data = rng.normal(size=(self.rows, self.columns)) * rng.choice([1.0, 10.0, 1e-3])
        if rng.random() < 0.3:
            self.data = np.round(self.data)  # ties
        self.mask = (rng.random((self.rows, self.columns)) > rng.choice([0.0, 0.1, 0.4])).astype(
            np.int32)
        self.transpose = int(rng.random() < 0.3)
        items, features = ((self.columns, self.rows) if self.transpose
                           else (self.rows, self.columns))
        self.items, self.features = items, features
        self.weights = rng.uniform(0.2, 2.0, size=features)
        self.metric = bytes([METRICS[rng.integers(len(METRICS))]])
        self.method = bytes([TREE_METHODS[rng.integers(len(TREE_METHODS))]])
        self.k = int(rng.integers(1, max(items, 1) + 1))
        self.passes = int(rng.choice([0, 1, 3, -1]))
        self.start = rng.integers(0, self.k, size=max(items, 1)).astype(np.int32)
        self.start[: self.k] = np.arange(self.k)
        self.seeds = (int(rng.integers(1, 1 << 30)), int(rng.integers(1, 1 << 30)))
        self.row_adjust = [int(rng.random() < 0.15) for _ in range(4)]
        self.column_adjust = [int(rng.random() < 0.15) for _ in range(4)]
        self.cutoff = float(rng.uniform(0.01, 2.0))
        self.group1 = rng.choice(items, size=int(rng.integers(1, items + 1)), replace=False)
        self.group2 = rng.choice(items, size=int(rng.integers(1, items + 1)), replace=False)
        self.group_method = bytes([b"amsxv"[rng.integers(5)]])
        self.grid = (int(rng.integers(1, 4)), int(rng.integers(1, 4)))
        self.threads = int(rng.choice([1, 1, 2, 7]))
        self.metric_1_2 = bytes([METRICS_1_2[rng.integers(len(METRICS_1_2))]])
        self.linkage = bytes([LINKAGE_METHODS[rng.integers(len(LINKAGE_METHODS))]])
        self.kstart = bytes([b"apc"[rng.integers(3)]])
        self.single_moves = int(rng.random() < 0.4)
        self.centroids = rng.normal(size=(self.k, features))
        self.centroid_mask = (rng.random((self.k, features)) > 0.2).astype(np.int32)
        self.centroid_mask[:, 0] = 1
        self.pca_k = int(rng.integers(1, min(self.rows, self.columns) + 1))
        self.pca_method = bytes([b"re"[rng.integers(2)]])

    def inputs(self):
        data = self.data.copy()
        mask = self.mask.copy()
        return data, mask, rows_of(data), rows_of(mask), Adjust(*self.row_adjust), Adjust(
            *self.column_adjust)


def run(lib, case):
    """Every export on the case; returns a list of (name, bytes)."""
    out = []
    lib.CLibSetthreads(case.threads)
    lib.CLibSetrandomstate(*case.seeds)
    w = case.weights.copy()
    n, f = case.items, case.features

    def record(name, *arrays):
        out.append((name, b"".join(np.ascontiguousarray(a).tobytes() for a in arrays)))

    d, m, dp, mp, ra, ca = case.inputs()
    status = lib.CLibDistancematrix(case.rows, case.columns, dp, mp, ptr(w), C.c_char(case.metric),
                                    case.transpose, C.byref(ra), C.byref(ca))
    record("Distancematrix", np.array([status]), d, m)

    d, m, dp, mp, ra, ca = case.inputs()
    weights = np.zeros(max(case.rows, case.columns))
    weights[:f] = case.weights
    status = lib.CLibCalculate_weights(case.rows, case.columns, dp, mp, ptr(weights),
                                       case.transpose, C.c_char(case.metric), C.c_double(case.cutoff),
                                       C.c_double(1.5), C.byref(ra), C.byref(ca))
    record("Calculate_weights", np.array([status]), weights, d)

    for method in (b"a", b"m"):
        d, m, dp, mp, ra, ca = case.inputs()
        ids = case.start[:n].copy()
        shape = (case.k, case.columns) if not case.transpose else (case.rows, case.k)
        cdata, cmask = np.zeros(shape), np.zeros(shape, dtype=np.int32)
        status = lib.CLibGetclustercentroids(case.k, case.rows, case.columns, dp, mp, ptr(ids),
                                             rows_of(cdata), rows_of(cmask), case.transpose,
                                             C.c_char(method), C.byref(ra), C.byref(ca))
        record("Getclustercentroids" + method.decode(), np.array([status]), cdata, cmask)

    for method in (b"a", b"m"):
        d, m, dp, mp, ra, ca = case.inputs()
        ids = case.start[:n].copy()
        error, found = np.zeros(1), np.zeros(1, dtype=np.int32)
        lib.CLibKcluster(case.k, case.rows, case.columns, dp, mp, ptr(w), case.transpose,
                         case.passes, C.c_char(method), C.c_char(case.metric), ptr(ids), C.byref(ra), C.byref(ca),
                         ptr(error), ptr(found))
        record("Kcluster" + method.decode(), ids, error, found)

    d, m, dp, mp, ra, ca = case.inputs()
    ids, numbers = case.start[:n].copy(), np.zeros(max(n, 1), dtype=np.int32)
    error, found = np.zeros(1), np.zeros(1, dtype=np.int32)
    status = lib.CLibKmedoids(case.k, case.rows, case.columns, dp, mp, ptr(w), case.transpose,
                              case.passes, C.c_char(case.metric), ptr(ids), ptr(numbers), C.byref(ra),
                              C.byref(ca), ptr(error), ptr(found))
    record("Kmedoids", np.array([status]), ids, numbers, error, found)

    d, m, dp, mp, ra, ca = case.inputs()
    ragged = [np.zeros(max(i, 1)) for i in range(max(n, 1))]
    table = (DOUBLE_P * max(n, 1))(*[ptr(r) for r in ragged])
    status = lib.CLibGetdistancematrix(case.rows, case.columns, dp, mp, ptr(w), C.c_char(case.metric),
                                       case.transpose, C.byref(ra), C.byref(ca), table)
    record("Getdistancematrix", np.array([status]), *ragged)

    if status == 1:
        ids = case.start[:n].copy()
        medoids, errors = np.zeros(case.k, dtype=np.int32), np.zeros(case.k)
        lib.CLibGetclustermedoids(case.k, n, table, ptr(ids), ptr(medoids), ptr(errors))
        record("Getclustermedoids", medoids, errors)
        for method in TREE_METHODS:
            children, heights = np.zeros((max(n - 1, 1), 2), dtype=np.int32), np.zeros(
                max(n - 1, 1))
            status = lib.CLibTreefromdistances(n, table, C.c_char(method), rows_of(children),
                                               ptr(heights))
            record("Treefromdistances" + chr(method), np.array([status]), children, heights)
        ids, numbers = case.start[:n].copy(), np.zeros(n, dtype=np.int32)
        error, found = np.zeros(1), np.zeros(1, dtype=np.int32)
        lib.CLibKmedoidsfromdistances(case.k, n, table, case.passes, ptr(ids), ptr(numbers),
                                      ptr(error), ptr(found))
        record("Kmedoidsfromdistances", ids, numbers, error, found)

    d, m, dp, mp, ra, ca = case.inputs()
    g1, g2 = case.group1.astype(np.int32), case.group2.astype(np.int32)
    value = lib.CLibClusterdistance(case.rows, case.columns, dp, mp, ptr(w), len(g1), len(g2),
                                    ptr(g1), ptr(g2), C.c_char(case.metric), C.c_char(case.group_method),
                                    case.transpose, C.byref(ra), C.byref(ca))
    record("Clusterdistance", np.array([value]))

    for calc in (0, 1):
        d, m, dp, mp, ra, ca = case.inputs()
        links = np.zeros((max(n - 1, 1), 3), dtype=np.int32)
        similarity = np.zeros(max(n - 1, 1))
        w = np.zeros(max(case.rows, case.columns))
        w[:f] = case.weights
        status = lib.CLibHierarchicalCluster(case.rows, case.columns, dp, mp, ptr(w),
                                             C.c_char(case.metric), C.c_char(case.method), case.transpose,
                                             C.byref(ra), C.byref(ca), calc,
                                             C.c_double(case.cutoff), C.c_double(1.0),
                                             rows_of(links), ptr(similarity))
        record(f"HierarchicalCluster{calc}", np.array([status]), links, similarity, w)

    d, m, dp, mp, ra, ca = case.inputs()
    children, heights = np.zeros((max(n - 1, 1), 2), dtype=np.int32), np.zeros(max(n - 1, 1))
    status = lib.CLibHierarchicalTree(case.rows, case.columns, dp, mp, ptr(w), C.c_char(case.metric),
                                      C.c_char(case.method), case.transpose, C.byref(ra), C.byref(ca),
                                      rows_of(children), ptr(heights))
    record("HierarchicalTree", np.array([status]), children, heights)

    d, m, dp, mp, ra, ca = case.inputs()
    gx, gy = case.grid
    cells = np.zeros(gx * gy * max(f, 1))
    cell_ids = np.full((max(n, 1), 2), -1, dtype=np.int32)
    lib.CLibSomcluster(case.rows, case.columns, dp, mp, ptr(w), case.transpose, gx, gy,
                       C.c_double(0.05), 200, C.c_char(case.metric), ptr(cells), rows_of(cell_ids),
                       C.byref(ra), C.byref(ca))
    record("Somcluster", cells, cell_ids)

    complete = np.where(case.mask > 0, case.data, 0.5)
    k = min(case.rows, case.columns)
    square, singular = np.zeros((max(k, 1), max(k, 1))), np.zeros(max(k, 1))
    status = lib.CLibPca(case.rows, case.columns, rows_of(complete), rows_of(square),
                         ptr(singular))
    record("Pca", np.array([status]), complete, square, singular)

    state1, state2 = C.c_int(), C.c_int()
    lib.CLibGetrandomstate(C.byref(state1), C.byref(state2))
    record("Getrandomstate", np.array([state1.value, state2.value]))
    lib.CLibSetthreads(1)
    return out


def run_1_2(lib, case):
    """Every 1.2 export on the case; returns a list of (name, bytes)."""
    out = []
    lib.CLibSetthreads(case.threads)
    lib.CLibSetrandomstate(*case.seeds)
    w = case.weights.copy()
    n, f, k = case.items, case.features, case.k
    metric = case.metric_1_2

    def record(name, *arrays):
        out.append((name, b"".join(np.ascontiguousarray(a).tobytes() for a in arrays)))

    # centroids in the layout of CLibGetclustercentroids for this transpose
    cdata = case.centroids.T.copy() if case.transpose else case.centroids.copy()
    cmask = case.centroid_mask.T.copy() if case.transpose else case.centroid_mask.copy()

    for method in (b"a", b"m"):
        d, m, dp, mp, ra, ca = case.inputs()
        ids = case.start[:n].copy()
        error, found = np.zeros(1), np.zeros(1, dtype=np.int32)
        lib.CLibKclusterstart(k, case.rows, case.columns, dp, mp, ptr(w), case.transpose,
                              case.passes, C.c_char(method), C.c_char(metric), C.c_char(case.kstart), case.single_moves,
                              rows_of(cdata), rows_of(cmask), ptr(ids), C.byref(ra),
                              C.byref(ca), ptr(error), ptr(found))
        record("Kclusterstart" + method.decode(), ids, error, found, d)

    d, m, dp, mp, ra, ca = case.inputs()
    ids, dist = np.zeros(max(n, 1), dtype=np.int32), np.zeros(max(n, 1))
    status = lib.CLibNearestcentroids(case.rows, case.columns, dp, mp, ptr(w), case.transpose,
                                      C.c_char(metric), k, rows_of(cdata), rows_of(cmask), ptr(ids),
                                      ptr(dist))
    record("Nearestcentroids", np.array([status]), ids, dist)

    table = np.zeros((max(n, 1), k))
    status = lib.CLibCentroiddistances(case.rows, case.columns, dp, mp, ptr(w), case.transpose,
                                       C.c_char(metric), k, rows_of(cdata), rows_of(cmask),
                                       rows_of(table))
    record("Centroiddistances", np.array([status]), table)

    current = case.start[:n].copy()
    ids, dist = np.zeros(max(n, 1), dtype=np.int32), np.zeros(max(n, 1))
    sums, counts = np.zeros(cdata.shape), np.zeros(cdata.shape, dtype=np.int32)
    members = np.zeros(k, dtype=np.int32)
    status = lib.CLibNearestcentroidsums(case.rows, case.columns, dp, mp, ptr(w),
                                         case.transpose, C.c_char(metric), k, rows_of(cdata),
                                         rows_of(cmask), ptr(current), ptr(ids), ptr(dist),
                                         rows_of(sums), rows_of(counts), ptr(members))
    record("Nearestcentroidsums", np.array([status]), ids, dist, sums, counts, members)

    for start in (b"b", b"r"):
        d, m, dp, mp, ra, ca = case.inputs()
        medoids, ids = np.zeros(k, dtype=np.int32), np.zeros(max(n, 1), dtype=np.int32)
        error, found = np.zeros(1), np.zeros(1, dtype=np.int32)
        status = lib.CLibPam(k, case.rows, case.columns, dp, mp, ptr(w), case.transpose, C.c_char(metric),
                             C.c_char(start), max(case.passes, 1), C.byref(ra), C.byref(ca), ptr(medoids),
                             ptr(ids), ptr(error), ptr(found))
        record("Pam" + start.decode(), np.array([status]), medoids, ids, error, found)

    d, m, dp, mp, ra, ca = case.inputs()
    condensed = np.zeros(max(n * (n - 1) // 2, 1))
    status = lib.CLibGetcondenseddistances(case.rows, case.columns, dp, mp, ptr(w), C.c_char(metric),
                                           case.transpose, C.byref(ra), C.byref(ca),
                                           ptr(condensed))
    record("Getcondenseddistances", np.array([status]), condensed)

    d, m, dp, mp, ra, ca = case.inputs()
    children, heights = np.zeros((max(n - 1, 1), 2), dtype=np.int32), np.zeros(max(n - 1, 1))
    status = lib.CLibLinkagetree(case.rows, case.columns, dp, mp, ptr(w), C.c_char(metric), C.c_char(case.linkage),
                                 case.transpose, C.byref(ra), C.byref(ca), rows_of(children),
                                 ptr(heights))
    record("Linkagetree" + case.linkage.decode(), np.array([status]), children, heights)

    if n >= 2:
        square = np.zeros((n, n))
        iu = np.triu_indices(n, 1)
        square[iu] = condensed[: len(iu[0])]
        square = np.abs(square + square.T)  # a valid matrix even where the measure gave < 0
        ragged = [square[i, :max(i, 1)].copy() for i in range(n)]
        rtable = (DOUBLE_P * n)(*[ptr(r) for r in ragged])
        children2 = np.zeros((n - 1, 2), dtype=np.int32)
        heights2 = np.zeros(n - 1)
        status = lib.CLibLinkagetreefromdistances(n, rtable, C.c_char(case.linkage), rows_of(children2),
                                                  ptr(heights2))
        record("Linkagetreefromdistances", np.array([status]), children2, heights2)
        flat = square[iu].copy()
        children3 = np.zeros((n - 1, 2), dtype=np.int32)
        heights3 = np.zeros(n - 1)
        status = lib.CLibLinkagetreefromcondensed(n, ptr(flat), C.c_char(case.linkage),
                                                  rows_of(children3), ptr(heights3))
        record("Linkagetreefromcondensed", np.array([status]), children3, heights3)
        if status == 1:
            status = lib.CLibOptimalleaforder(n, rtable, rows_of(children3))
            record("Optimalleaforder", np.array([status]), children3)
        ids = case.start[:n].copy()
        widths, neighbors = np.zeros(n), np.zeros(n, dtype=np.int32)
        status = lib.CLibSilhouettefromdistances(n, rtable, k, ptr(ids), ptr(widths),
                                                 ptr(neighbors))
        record("Silhouettefromdistances", np.array([status]), widths, neighbors)

    d, m, dp, mp, ra, ca = case.inputs()
    ids = case.start[:n].copy()
    widths, neighbors = np.zeros(max(n, 1)), np.zeros(max(n, 1), dtype=np.int32)
    status = lib.CLibSilhouette(case.rows, case.columns, dp, mp, ptr(w), C.c_char(metric), case.transpose,
                                k, ptr(ids), ptr(widths), ptr(neighbors))
    record("Silhouette", np.array([status]), widths, neighbors)

    d, m, dp, mp, _, _ = case.inputs()
    r, c, q = case.rows, case.columns, case.pca_k
    scores, components = np.zeros((r, q)), np.zeros((q, c))
    singular, explained, means = np.zeros(q), np.zeros(q), np.zeros(c)
    completed, iterations = np.zeros((r, c)), np.zeros(1, dtype=np.int32)
    status = lib.CLibIterativePca(r, c, dp, mp, q, C.c_char(case.pca_method), int(case.seeds[0] % 2),
                                  C.c_double(1e-9), 50, rows_of(scores), rows_of(components),
                                  ptr(singular), ptr(explained), ptr(means), rows_of(completed),
                                  ptr(iterations))
    record("IterativePca" + case.pca_method.decode(), np.array([status]), scores, components,
           singular, explained, means, completed, iterations)

    state1, state2 = C.c_int(), C.c_int()
    lib.CLibGetrandomstate(C.byref(state1), C.byref(state2))
    record("Getrandomstate1.2", np.array([state1.value, state2.value]))
    lib.CLibSetthreads(1)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--with-1.2", dest="with_1_2", action="store_true",
                        help="also call the 1.2 exports")
    args = parser.parse_args()
    libraries = [C.CDLL(path) for path in (args.old, args.new)]
    for lib in libraries:
        lib.CLibClusterdistance.restype = C.c_double
    differences = 0
    calls = 0
    for index in range(args.cases):
        case_seed = args.seed * 1_000_003 + index
        old, new = (run(lib, Case(case_seed)) for lib in libraries)
        if args.with_1_2:
            old += run_1_2(libraries[0], Case(case_seed))
            new += run_1_2(libraries[1], Case(case_seed))
        for (name, a), (_, b) in zip(old, new):
            calls += 1
            if a != b:
                differences += 1
                print(f"case {case_seed}: {name} differs", file=sys.stderr)
    print(f"{calls} calls on {args.cases} argument sets: {differences} differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
