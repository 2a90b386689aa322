"""The self-organising map."""
import numpy as np

from . import _arrays, _checks, _library
from ._common import Call
from ._common_doc import fill
from ._results import Result
from ._session import session


class SOMResult(Result):
    """Outcome of :func:`som`.

    Attributes
    ----------
    cells : ndarray (grid_x, grid_y, features), the trained cell vectors
    cell_of_item : ndarray of int (items, 2), the (x, y) of each item's cell
    counts : ndarray of int (grid_x, grid_y), the items in each cell
    names : list of str, the item names
    feature_names : list of str, the feature names
    """

    _fields = ("cells", "cell_of_item", "counts", "names", "feature_names")


@fill
def som(data, grid=(4, 4), *, tau=0.02, iterations=10000, mask=None, weights=None,
        metric="e", axis=0, random_state=None, log2=False, center_rows=None,
        center_columns=None, normalize_rows=False, normalize_columns=False,
        n_threads=None, drop_empty=False):
    """Train a self-organising map and find each item's cell.

    Training starts from random cells of root mean square 1 and pulls the
    cells near one item's best cell towards it, step after step, with a
    learning rate and a neighbourhood radius that shrink linearly to 0.

    Parameters
    ----------
{input}
    grid : (int, int), default (4, 4)
        Cells along x and along y.
    tau : float, default 0.02
        The initial learning rate, a finite number > 0.
    iterations : int, default 10000
        Training steps.
{weights}
{metric}
{seed}
{adjust}
{threads}
{empty}

    Returns
    -------
    SOMResult
        cells, cell_of_item, counts, names, feature_names.
    """
    try:
        grid_x, grid_y = (int(g) for g in grid)
    except (TypeError, ValueError):
        raise ValueError(f"grid must be two ints (x, y), not {grid!r}") from None
    if grid_x < 1 or grid_y < 1:
        raise ValueError(f"the grid must have at least 1 x 1 cells, not {grid_x} x {grid_y}")
    if (isinstance(iterations, bool) or not hasattr(iterations, "__index__")
            or not 1 <= iterations.__index__() <= 2**31 - 1):
        raise ValueError(f"iterations must be an int in 1 .. 2**31 - 1, not {iterations!r}")
    tau = _checks.positive_number(tau, "tau (the initial learning rate)")
    if max(grid_x, grid_y) > 2**31 - 1:
        raise ValueError(f"a grid of {grid_x} x {grid_y} cells is larger than the library takes")
    call = Call(data, mask, axis, weights, metric, log2, center_rows, center_columns,
                normalize_rows, normalize_columns, drop_empty)
    call.require_items(2, "a self-organising map")
    n, f = call.item_count, call.matrix.feature_count
    cells = np.zeros(grid_x * grid_y * max(f, 1))
    ids = np.full((n, 2), -1, dtype=np.int32)
    keep = []
    with session(random_state, n_threads):
        _library.export("CLibSomcluster")(
            *call.args, _arrays.address(call.weights), call.matrix.transpose, grid_x,
            grid_y, float(tau), int(iterations), call.metric_byte, _arrays.address(cells),
            _arrays.row_pointers(ids, keep), call.row_adjust, call.column_adjust)
    if ids.min() < 0:
        raise MemoryError("the library ran out of memory for the map")
    counts = np.zeros((grid_x, grid_y), dtype=np.intp)
    np.add.at(counts, (ids[:, 0], ids[:, 1]), 1)
    features = call.matrix.feature_names
    return SOMResult(cells=cells[: grid_x * grid_y * f].reshape(grid_x, grid_y, f),
                     cell_of_item=ids.astype(np.intp), counts=counts, names=call.names(),
                     feature_names=features if features is not None
                     else [str(i) for i in range(f)])
