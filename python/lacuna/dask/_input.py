"""Checks made on the host before any chunk work is sent."""
import numpy as np

import dask
import dask.array as da

from lacuna import _codes


def items(data, what="data"):
    """`data` as a float64 dask array of items (rows) x features, one chunk
    across the features; ValueError saying what to change otherwise.

    A numpy array is accepted and split into chunks of about 100 000 rows.
    """
    if isinstance(data, np.ndarray) or not hasattr(data, "dask"):
        array = np.asarray(data)
        if array.ndim != 2:
            raise ValueError(f"{what} must be 2-D (items x features), not shape {array.shape}")
        data = da.from_array(array, chunks=(max(1, min(array.shape[0], 100_000)), -1))
    if not isinstance(data, da.Array):
        raise ValueError(f"{what} must be a dask array or a numpy array, not {type(data).__name__}")
    if data.ndim != 2:
        raise ValueError(f"{what} must be 2-D (items x features), not {data.ndim}-D")
    if any(np.isnan(c) for c in data.chunks[0] + data.chunks[1]):
        raise ValueError(f"{what} has chunks of unknown size; call compute_chunk_sizes() first")
    if len(data.chunks[1]) != 1:
        raise ValueError(
            f"{what} is split along the features into {len(data.chunks[1])} chunks "
            f"{data.chunks[1]}; every chunk must hold whole items: "
            f"rechunk with data.rechunk({{1: -1}})")
    if data.shape[0] < 1 or data.shape[1] < 1:
        raise ValueError(f"{what} has shape {data.shape}; it needs items and features")
    if not (np.issubdtype(data.dtype, np.floating) or np.issubdtype(data.dtype, np.integer)):
        raise ValueError(f"{what} must hold numbers, not {data.dtype}")
    if data.dtype != np.float64:
        data = data.astype(np.float64)
    return data


def check_finite(data, what="data"):
    """Refuse infinities (NaN is a missing value): one cheap pass, run
    before the analysis starts."""
    infinite, = dask.compute(da.isinf(data).any())
    if infinite:
        raise ValueError(f"{what} holds infinite values; only finite numbers and NaN "
                         "(missing) are allowed")


def metric(value):
    return _codes.code(value, _codes.METRICS, "metric")


def weights(value, features):
    if value is None:
        return None
    out = np.array(value, dtype=np.float64).ravel()
    if out.size != features:
        raise ValueError(f"weights has {out.size} entries; there are {features} features")
    if not np.all(np.isfinite(out)):
        raise ValueError("weights must be finite numbers")
    return out


def centroids(value, features, what="centroids"):
    out = np.array(value, dtype=np.float64)
    if out.ndim != 2 or out.shape[1] != features:
        raise ValueError(f"{what} must be (k, {features}), not shape {out.shape}")
    if np.isinf(out).any():
        raise ValueError(f"{what} hold infinite values")
    if np.isnan(out).all(axis=1).any():
        raise ValueError(f"{what}: row {int(np.nonzero(np.isnan(out).all(axis=1))[0][0])} "
                         "has no present value")
    return out


def seed(random_state):
    """A numpy generator for the host's draws; None draws a fresh seed."""
    if isinstance(random_state, np.random.Generator):
        return random_state
    return np.random.default_rng(random_state)
