"""Calling the exports by hand, with ctypes arrays built here, to check the
package's wrappers against them."""
import ctypes

import numpy as np

from lacuna import _library

c_double_p = ctypes.POINTER(ctypes.c_double)
c_int_p = ctypes.POINTER(ctypes.c_int)


def rows_of(matrix, kind):
    """(row-pointer array, the row buffers) for a 2-D list of numbers."""
    buffers = [(kind * len(row))(*row) for row in matrix]
    pointer = ctypes.POINTER(kind)
    rows = (pointer * max(len(buffers), 1))(*[ctypes.cast(b, pointer) for b in buffers])
    return rows, buffers


def data_and_mask(x):
    present = ~np.isnan(x)
    values = np.where(present, x, 0.0)
    data = rows_of(values.tolist(), ctypes.c_double)
    mask = rows_of(present.astype(int).tolist(), ctypes.c_int)
    return data, mask


def no_adjust():
    return ctypes.byref(_library.AdjustOptions(0, 0, 0, 0))


def kcluster(x, k, passes, method, metric, state):
    (data, _d), (mask, _m) = data_and_mask(x)
    n, f = x.shape
    weights = (ctypes.c_double * f)(*([1.0] * f))
    ids = (ctypes.c_int * n)()
    error, found = ctypes.c_double(), ctypes.c_int()
    with _library.lock():
        _library.export("CLibSetrandomstate")(*state)
        _library.export("CLibKcluster")(
            k, n, f, ctypes.addressof(data), ctypes.addressof(mask), ctypes.addressof(weights),
            0, passes, method.encode(), metric.encode(), ctypes.addressof(ids), no_adjust(),
            no_adjust(), ctypes.addressof(error), ctypes.addressof(found))
    return np.array(ids[:]), error.value, found.value


def hierarchical_cluster(x, metric, method):
    """CLibHierarchicalCluster's node links and similarities."""
    (data, _d), (mask, _m) = data_and_mask(x)
    n, f = x.shape
    weights = (ctypes.c_double * f)(*([1.0] * f))
    links, _l = rows_of([[0, 0, 0]] * (n - 1), ctypes.c_int)
    similarity = (ctypes.c_double * (n - 1))()
    with _library.lock():
        _library.export("CLibHierarchicalCluster")(
            n, f, ctypes.addressof(data), ctypes.addressof(mask), ctypes.addressof(weights),
            metric.encode(), method.encode(), 0, no_adjust(), no_adjust(), 0, 0.0, 0.0,
            ctypes.addressof(links), ctypes.addressof(similarity))
    return np.array([list(row) for row in _l]), np.array(similarity[:])
