"""Kohonen's batch map (Kohonen 2001, section 3.14) over chunks."""
import numpy as np

import dask
from dask import delayed

from . import _chunks, _input


class BatchSOMResult:
    """Outcome of :func:`som`.

    Attributes
    ----------
    cells : ndarray (grid_x, grid_y, features), the trained cell vectors
    cell_of_item : dask array of int (items, 2), the (x, y) of each item's cell
    counts : ndarray of int (grid_x, grid_y), the items in each cell
    """

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def __repr__(self):
        return f"BatchSOMResult(grid={self.cells.shape[:2]})"


def neighbourhood(grid_x, grid_y, radius):
    """Gaussian weights exp(-r^2 / (2 radius^2)) between every pair of cells,
    numbered x * grid_y + y."""
    x, y = np.divmod(np.arange(grid_x * grid_y), grid_y)
    r2 = (x[:, None] - x[None, :]) ** 2 + (y[:, None] - y[None, :]) ** 2
    return np.exp(-r2 / (2.0 * radius * radius))


def batch_update(cells, sums, counts, weights_between):
    """Each cell becomes the neighbourhood-weighted mean of the items, feature
    by feature over the present values, the cells' terms added in cell order;
    a cell with no weight on a feature keeps its value."""
    numerator = np.zeros_like(cells)
    denominator = np.zeros_like(cells)
    for c in range(cells.shape[0]):
        h = weights_between[:, c][:, None]
        numerator = numerator + h * sums[c]
        denominator = denominator + h * counts[c]
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(denominator > 0, numerator / denominator, cells)


def som(data, grid=(4, 4), *, epochs=20, radius=None, final_radius=0.5, init=None,
        metric="e", weights=None, random_state=None, check_finite=True):
    """Train a batch self-organising map on the rows of a dask array.

    Every epoch assigns each item to its closest cell (the first in x, then
    y order on ties), each chunk sends per-cell sums of its present values
    and their counts, the host adds them in chunk order and replaces each
    cell by the Gaussian-neighbourhood-weighted mean.  The radius falls
    linearly from `radius` (default max(grid) / 2) to `final_radius`.
    The cells start from `init` (grid_x x grid_y x features) or, by
    default, as distinct random items (missing values filled with the
    sample's feature means).

    Unlike :func:`lacuna.som` (the online map, one item per step), the
    batch map has no learning rate and does not depend on item order.
    R kohonen's ``som(mode = "batch")`` is the peer.
    """
    data = _input.items(data)
    n, f = data.shape
    try:
        grid_x, grid_y = (int(g) for g in grid)
    except (TypeError, ValueError):
        raise ValueError(f"grid must be two ints (x, y), not {grid!r}") from None
    if grid_x < 1 or grid_y < 1:
        raise ValueError(f"the grid must have at least 1 x 1 cells, not {grid_x} x {grid_y}")
    cell_count = grid_x * grid_y
    if cell_count > n:
        raise ValueError(f"{cell_count} cells are more than the {n} items")
    if epochs < 1:
        raise ValueError(f"epochs must be at least 1, not {epochs}")
    code = _input.metric(metric)
    w = _input.weights(weights, f)
    if init is not None:
        cells = np.array(init, dtype=np.float64).reshape(-1, f) \
            if np.size(init) == cell_count * f else None
        if cells is None or not np.all(np.isfinite(cells)):
            raise ValueError(f"init must be {grid_x} x {grid_y} x {f} finite values")
    if check_finite:
        _input.check_finite(data)
    data = data.persist()
    rng = _input.seed(random_state)
    if init is None:
        index = np.sort(rng.choice(n, size=cell_count, replace=False))
        cells = data[rng.permutation(index)].compute()
        with np.errstate(invalid="ignore"):
            fill = np.nanmean(cells, axis=0)
        cells = np.where(np.isnan(cells), np.where(np.isnan(fill), 0.0, fill), cells)
    start = radius if radius is not None else max(grid_x, grid_y) / 2.0
    blocks = list(data.to_delayed().ravel())
    for epoch in range(epochs):
        fraction = epoch / (epochs - 1) if epochs > 1 else 1.0
        r = max(start + (final_radius - start) * fraction, 1e-12)
        parts = dask.compute(*[delayed(_chunks.cell_sums)(b, cells, code, w) for b in blocks])
        sums = np.zeros_like(cells)
        counts = np.zeros_like(cells)
        for s, c in parts:
            sums = sums + s
            counts = counts + c
        cells = batch_update(cells, sums, counts, neighbourhood(grid_x, grid_y, r))
    cell_of_item = data.map_blocks(_chunks.cell_labels, cells, grid_y, code, w,
                                   chunks=(data.chunks[0], (2,)), dtype=np.intp,
                                   meta=np.empty((0, 0), np.intp))
    flat = data.map_blocks(_chunks.labels_of, cells, code, w, drop_axis=1, dtype=np.int32,
                           meta=np.empty(0, np.int32))
    counts = np.bincount(flat.compute(), minlength=cell_count).reshape(grid_x, grid_y)
    return BatchSOMResult(cells=cells.reshape(grid_x, grid_y, f), cell_of_item=cell_of_item,
                          counts=counts)
