"""Pictures of the results, drawn with matplotlib (an optional dependency).

Every function returns the matplotlib Figure and, when given a path ending
in .png or .svg, writes it there (whole or not at all).
"""
import io
import os

import numpy as np

from ._files import write_atomically

MISSING_COLOUR = "#8c8c8c"
NAMED_AT_MOST = 150  # more items than this along a side are drawn without names
_FORMATS = {".png": "png", ".svg": "svg"}


def _matplotlib():
    try:
        from matplotlib.figure import Figure
    except ImportError:
        raise ImportError("pictures need matplotlib (Debian: python3-matplotlib)") from None
    return Figure


def picture_format(path):
    """'png' or 'svg' from the file name; ValueError for anything else."""
    extension = os.path.splitext(str(path))[1].lower()
    if extension not in _FORMATS:
        raise ValueError(f"a picture is written as .png or .svg, not {path!r}")
    return _FORMATS[extension]


def save(figure, path, dpi=100):
    """Write `figure` to `path` (PNG or SVG by extension), atomically."""
    kind = picture_format(path)
    buffer = io.BytesIO()
    figure.savefig(buffer, format=kind, dpi=dpi)
    write_atomically(path, lambda out: out.write(buffer.getvalue()))


def _segments(tree):
    """Line segments of a dendrogram: leaves at 0 .. N - 1 along the first
    coordinate, heights along the second."""
    n = tree.n_items
    position = np.empty(n, dtype=float)
    position[tree.leaves()] = np.arange(n)
    node_position = np.empty(max(n - 1, 0))
    lines = []
    for row, (left, right) in enumerate(tree.children):
        h = max(float(tree.heights[row]), 0.0)
        ends = []
        for child in (left, right):
            if child >= 0:
                ends.append((position[child], 0.0))
            else:
                ends.append((node_position[-child - 1], max(float(tree.heights[-child - 1]), 0.0)))
        (x1, y1), (x2, y2) = ends
        lines += [[(x1, y1), (x1, h)], [(x1, h), (x2, h)], [(x2, h), (x2, y2)]]
        node_position[row] = (x1 + x2) / 2
    return lines


def _draw_tree(ax, tree, side):
    """Draw `tree` on `ax`; `side` 'top' grows up from the leaves, 'left'
    grows leftwards (leaves on the right, top to bottom)."""
    from matplotlib.collections import LineCollection
    lines = _segments(tree)
    if side == "left":
        lines = [[(h, x) for x, h in line] for line in lines]
    ax.add_collection(LineCollection(lines, colors="#303030", linewidths=0.8))
    n = tree.n_items
    top = max(float(np.nanmax(tree.heights)) if n > 1 else 1.0, 1e-300)
    if side == "top":
        ax.set_xlim(-0.5, n - 0.5)
        ax.set_ylim(0, top * 1.02)
    else:
        ax.set_ylim(n - 0.5, -0.5)
        ax.set_xlim(top * 1.02, 0)
    for spine in ax.spines.values():
        spine.set_visible(False)
    ax.set_xticks([])
    ax.set_yticks([])


def dendrogram(tree, path=None, *, title=None):
    """A dendrogram of `tree` with the item names.

    Parameters
    ----------
    tree : lacuna.Tree
    path : str, optional
        .png or .svg file to write.
    title : str, optional

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    n = tree.n_items
    named = n <= NAMED_AT_MOST
    figure = Figure(figsize=(7, max(3.0, 0.2 * n + 1.2) if named else 12.0),
                    layout="constrained")
    ax = figure.add_subplot()
    _draw_tree(ax, tree, "left")
    ax.yaxis.tick_right()
    if named:
        ax.set_yticks(np.arange(n))
        ax.set_yticklabels([tree.names[i] for i in tree.leaves()], fontsize=8)
    ax.tick_params(axis="y", length=0)
    from matplotlib.ticker import AutoLocator
    ax.xaxis.set_major_locator(AutoLocator())
    ax.spines["bottom"].set_visible(True)
    ax.set_xlim(max(float(np.nanmax(tree.heights)), 1e-300) * 1.02, 0)
    ax.set_xlabel("height")
    ax.set_title(title or f"{_method_name(tree)} linkage of {n} items")
    if path is not None:
        save(figure, path)
    return figure


def _method_name(tree):
    from ._codes import METRICS, TREE_METHODS
    method = TREE_METHODS.get(tree.method, ("",))[0]
    metric = METRICS.get(tree.metric, (None,))[0]
    return method + (f" {metric}" if metric else "")


def heatmap(data, row_tree=None, column_tree=None, path=None, *, row_names=None,
            column_names=None, row_groups=None, title=None, colour_label="value",
            scale="auto"):
    """A clustered heatmap: rows and columns in the order of their trees,
    dendrograms on both sides, missing cells in grey, and a colour bar.

    Parameters
    ----------
    data : array_like (rows, columns), NaN where missing
    row_tree, column_tree : lacuna.Tree, optional
        Trees of the rows and of the columns; without one that side keeps
        its order and draws no dendrogram.
    path : str, optional
        .png or .svg file to write.
    row_names, column_names : list of str, optional
        Default: the trees' names.
    row_groups : sequence of int, optional
        A cluster per row, drawn as a coloured strip beside the rows; without
        a row tree the rows are ordered by it.
    title, colour_label : str, optional
    scale : {'auto', 'sequential', 'diverging'}, default 'auto'
        'diverging': a blue-white-red scale centred at 0, symmetric about
        it (for centred data); 'sequential': one light-to-dark scale from
        the smallest to the largest value; 'auto' takes the diverging scale
        when the values straddle 0 and the sequential one otherwise.

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    from matplotlib.patches import Patch
    if scale not in ("auto", "sequential", "diverging"):
        raise ValueError(f"scale must be 'auto', 'sequential' or 'diverging', not {scale!r}")
    values = np.array(data, dtype=float)
    rows, columns = values.shape
    row_names = row_names or (row_tree.names if row_tree else [str(i) for i in range(rows)])
    column_names = column_names or (column_tree.names if column_tree
                                    else [str(i) for i in range(columns)])
    if row_groups is not None:
        row_groups = np.asarray(row_groups)
        if row_groups.shape != (rows,):
            raise ValueError(f"row_groups has {row_groups.size} entries for {rows} rows")
    if row_tree is not None:
        row_order = row_tree.leaves()
    elif row_groups is not None:
        row_order = np.argsort(row_groups, kind="stable")
    else:
        row_order = np.arange(rows)
    column_order = column_tree.leaves() if column_tree else np.arange(columns)
    shown = values[np.ix_(row_order, column_order)]

    row_side, show_row_names = _side(rows)
    column_side, show_column_names = _side(columns)
    tree_room = 1.4 if row_tree is not None else 0.01
    top_room = 1.4 if column_tree is not None else 0.01
    label_room = (0.075 * max((len(str(name)) for name in row_names), default=1) + 0.3
                  if show_row_names else 0.3)
    bottom_room = (0.075 * max((len(str(name)) for name in column_names), default=1) + 0.4
                   if show_column_names else 0.4)
    strip = 0.2 if row_groups is not None else 0.001
    width = tree_room + strip + column_side + label_room + 1.6
    height = top_room + row_side + bottom_room + 0.6
    figure = Figure(figsize=(width, height))
    grid = figure.add_gridspec(
        2, 3, width_ratios=[tree_room, strip, column_side],
        height_ratios=[top_room, row_side], wspace=0.0, hspace=0.02,
        left=0.02, right=1 - (label_room + 1.6) / width, top=1 - 0.6 / height,
        bottom=bottom_room / height)
    ax = figure.add_subplot(grid[1, 2])
    colours, low, high = _colour_scale(shown, scale)
    image = ax.imshow(np.ma.masked_invalid(shown), cmap=colours, vmin=low, vmax=high,
                      aspect="auto", interpolation="nearest")
    ax.yaxis.tick_right()
    if show_row_names:
        ax.set_yticks(np.arange(rows))
        ax.set_yticklabels([row_names[i] for i in row_order], fontsize=7)
    else:
        ax.set_yticks([])
    if show_column_names:
        ax.set_xticks(np.arange(columns))
        ax.set_xticklabels([column_names[i] for i in column_order], fontsize=7, rotation=90)
    else:
        ax.set_xticks([])
    ax.tick_params(length=0)
    if row_tree is not None:
        _draw_tree(figure.add_subplot(grid[1, 0]), row_tree, "left")
    if column_tree is not None:
        _draw_tree(figure.add_subplot(grid[0, 2]), column_tree, "top")
    if row_groups is not None:
        _draw_groups(figure.add_subplot(grid[1, 1]), row_groups[row_order])
    # The dendrograms' leaves sit at the cell centres 0 .. n - 1, as do the
    # heatmap's cells.
    ax.set_xlim(-0.5, columns - 0.5)
    ax.set_ylim(rows - 0.5, -0.5)
    bar_left = 1 - 0.9 / width
    bar_room = figure.add_axes([bar_left, 0.45, 0.16 / width, 0.35])
    bar = figure.colorbar(image, cax=bar_room)
    bar.set_label(colour_label)
    if np.isnan(shown).any():
        figure.legend(handles=[Patch(color=MISSING_COLOUR, label="missing")],
                      loc="upper left", bbox_to_anchor=(bar_left - 0.1 / width, 0.43),
                      fontsize=8, frameon=False, handlelength=1.2)
    if title:
        figure.suptitle(title, x=(tree_room + strip + column_side / 2) / width, fontsize=11)
    if path is not None:
        save(figure, path)
    return figure


def _colour_scale(values, scale):
    """The colour map and its limits for `values` under `scale` (see
    heatmap)."""
    import matplotlib
    finite = values[np.isfinite(values)]
    low = float(finite.min()) if finite.size else 0.0
    high = float(finite.max()) if finite.size else 1.0
    if scale == "auto":
        scale = "diverging" if low < 0.0 < high else "sequential"
    if scale == "diverging":
        limit = max(abs(low), abs(high)) or 1.0
        colours, low, high = matplotlib.colormaps["RdBu_r"].copy(), -limit, limit
    else:
        # Light for small values, dark for large; all-negative data keep
        # that order (the most negative lightest).
        colours = matplotlib.colormaps["YlGnBu"].copy()
        if high <= low:
            low, high = low - 0.5, high + 0.5
    colours.set_bad(MISSING_COLOUR)
    return colours, low, high


def _draw_groups(ax, groups):
    """A strip of one colour per group, one cell per row, numbered where a
    group's run of rows begins."""
    from matplotlib.colors import ListedColormap
    kinds = list(dict.fromkeys(groups.tolist()))
    palette = _palette(len(kinds))
    index = np.array([kinds.index(g) for g in groups.tolist()])[:, None]
    ax.imshow(index, cmap=ListedColormap(palette), vmin=-0.5, vmax=len(kinds) - 0.5,
              aspect="auto", interpolation="nearest")
    starts = [i for i in range(len(groups)) if i == 0 or groups[i] != groups[i - 1]]
    ends = starts[1:] + [len(groups)]
    for start, end in zip(starts, ends):
        if end - start >= max(1, len(groups) // 40):  # room for the number
            ax.text(0, start, str(groups[start]), ha="center", va="top", fontsize=6,
                    color="white", fontweight="bold")
    ax.set_xticks([])
    ax.set_yticks([])
    for spine in ax.spines.values():
        spine.set_visible(False)


def _side(count):
    """Inches along one side of a heatmap for `count` cells, and whether
    their names are written."""
    if count <= NAMED_AT_MOST:
        return max(0.19 * count, 3.0), True
    return 12.0, False


def som_map(result, path=None, *, component=None, title=None):
    """The map's grid with the number of items in each cell, and the
    component plane of one feature (its value in each cell).

    Parameters
    ----------
    result : lacuna.SOMResult
    path : str, optional
        .png or .svg file to write.
    component : int or str, optional
        The feature (number or name) of the component plane; default the
        feature whose cell values vary most.
    title : str, optional

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    cells = result.cells
    grid_x, grid_y, features = cells.shape
    if component is None:
        spread = cells.reshape(-1, features).std(axis=0) if features else np.zeros(0)
        feature = int(np.argmax(spread)) if features else 0
    elif isinstance(component, str):
        if component not in result.feature_names:
            raise ValueError(f"no feature named {component!r}")
        feature = result.feature_names.index(component)
    else:
        feature = int(component)
        if not 0 <= feature < features:
            raise ValueError(f"feature {feature} outside 0 .. {features - 1}")
    side = 0.7
    figure = Figure(figsize=(2 * side * grid_x + 3.2, side * grid_y + 1.6), layout="constrained")
    count_ax, plane_ax = figure.subplots(1, 2)
    counts = result.counts
    image = count_ax.imshow(counts.T, cmap="Blues", origin="lower", vmin=0)
    for x in range(grid_x):
        for y in range(grid_y):
            dark = counts[x, y] > 0.6 * max(counts.max(), 1)
            count_ax.text(x, y, str(counts[x, y]), ha="center", va="center", fontsize=9,
                          color="white" if dark else "black")
    count_ax.set_title("items per cell")
    figure.colorbar(image, ax=count_ax, shrink=0.8)
    plane = plane_ax.imshow(cells[:, :, feature].T, cmap="viridis", origin="lower")
    plane_ax.set_title(f"component plane: {result.feature_names[feature]}")
    figure.colorbar(plane, ax=plane_ax, shrink=0.8)
    for ax in (count_ax, plane_ax):
        ax.set_xticks(range(grid_x))
        ax.set_yticks(range(grid_y))
        ax.set_xlabel("x")
        ax.set_ylabel("y")
    if title:
        figure.suptitle(title)
    if path is not None:
        save(figure, path)
    return figure


def pca_plot(result, path=None, *, labels=None, title=None, legend_title="cluster"):
    """The scores on the first two components, coloured by cluster, and the
    explained variance of each component.

    Parameters
    ----------
    result : lacuna.PCAResult
    path : str, optional
        .png or .svg file to write.
    labels : sequence, optional
        A cluster or class per row, for the colours.
    title : str, optional
    legend_title : str, default 'cluster'

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    figure = Figure(figsize=(11, 4.8), layout="constrained")
    scatter_ax, variance_ax = figure.subplots(1, 2, width_ratios=[1.25, 1])
    scores = result.scores
    second = scores[:, 1] if scores.shape[1] > 1 else np.zeros(scores.shape[0])
    ratio = result.explained_variance_ratio
    if labels is None:
        scatter_ax.scatter(scores[:, 0], second, s=16, color="#1f77b4")
    else:
        labels = [str(label) for label in labels]
        if len(labels) != scores.shape[0]:
            raise ValueError(f"{len(labels)} labels for {scores.shape[0]} rows")
        groups = list(dict.fromkeys(labels))
        if all(group.lstrip("-").isdigit() for group in groups):
            groups.sort(key=int)
        palette = _palette(len(groups))
        for colour, group in zip(palette, groups):
            chosen = np.array([label == group for label in labels])
            scatter_ax.scatter(scores[chosen, 0], second[chosen], s=16, color=colour,
                               label=group)
        scatter_ax.legend(fontsize=8, title=legend_title, title_fontsize=8)
    scatter_ax.set_xlabel(f"component 1 ({100 * ratio[0]:.1f} %)")
    scatter_ax.set_ylabel(f"component 2 ({100 * ratio[1]:.1f} %)" if ratio.size > 1
                          else "component 2")
    scatter_ax.axhline(0, color="#bbbbbb", linewidth=0.6, zorder=0)
    scatter_ax.axvline(0, color="#bbbbbb", linewidth=0.6, zorder=0)
    # One unit is as long on both axes: the spread along component 2 is
    # seen as it is against component 1.
    scatter_ax.set_aspect("equal", adjustable="datalim")
    scatter_ax.set_title("scores")
    positions = np.arange(1, ratio.size + 1)
    variance_ax.bar(positions, 100 * ratio, color="#4c72b0", label="each")
    variance_ax.plot(positions, 100 * np.cumsum(ratio), "o-", color="#dd8452",
                     label="cumulative")
    variance_ax.set_xticks(positions)
    variance_ax.set_ylim(0, 105)
    variance_ax.set_xlabel("component")
    variance_ax.set_ylabel("explained variance (%)")
    variance_ax.set_title("explained variance")
    variance_ax.legend(fontsize=8, loc="center right")
    if title:
        figure.suptitle(title)
    if path is not None:
        save(figure, path)
    return figure


def _palette(count):
    import matplotlib
    name = "tab10" if count <= 10 else "tab20"
    colours = matplotlib.colormaps[name]
    return [colours(i % colours.N) for i in range(count)]


def silhouette_plot(result, labels, path=None, *, title=None, names=None):
    """The silhouette plot (Rousseeuw 1987): one horizontal bar per item, its
    width s(i), the items grouped by cluster and sorted within each, a
    dashed line at the mean width.

    Parameters
    ----------
    result : lacuna.Silhouette
        A result of :func:`lacuna.silhouette` or
        :func:`lacuna.silhouette_from_distances`.
    labels : sequence
        The labels the widths were computed for, one per item.
    path : str, optional
        .png or .svg file to write.
    title : str, optional
    names : list of str, optional
        Item names, written beside the bars when there are few items.

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    labels = np.asarray(labels)
    widths = np.asarray(result.widths, dtype=float)
    if labels.shape != widths.shape:
        raise ValueError(f"{labels.size} labels for {widths.size} widths")
    clusters = list(result.clusters)
    n = widths.size
    named = names is not None and n <= 60
    height = min(max(3.2, 0.12 * n + 1.6), 14.0) if named else min(max(3.2, 0.02 * n + 3.0), 9.0)
    figure = Figure(figsize=(7.2, height), layout="constrained")
    ax = figure.add_subplot()
    palette = _palette(len(clusters))
    position = 0
    ticks, tick_names = [], []
    gap = max(1, n // 60)
    for colour, cluster, mean in zip(palette, clusters, result.cluster_means):
        members = np.flatnonzero(labels == cluster)
        order = members[np.argsort(-widths[members], kind="stable")]
        where = position + np.arange(order.size)
        ax.barh(where, widths[order], height=1.0, color=colour, edgecolor="none")
        ax.text(1.02, position + order.size / 2, f"{cluster}: {order.size} | {mean:.2f}",
                transform=ax.get_yaxis_transform(), va="center", fontsize=8)
        if named:
            ticks += list(where)
            tick_names += [str(names[i]) for i in order]
        position += order.size + gap
    ax.axvline(result.mean, color="black", linestyle="--", linewidth=0.8)
    ax.axvline(0, color="#888888", linewidth=0.6)
    ax.set_ylim(position - gap + 0.5, -0.5)
    low = min(0.0, float(np.nanmin(widths)) if n else 0.0)
    ax.set_xlim(min(-0.1, low - 0.05), 1.0)
    if named:
        ax.set_yticks(ticks)
        ax.set_yticklabels(tick_names, fontsize=6)
    else:
        ax.set_yticks([])
    ax.tick_params(axis="y", length=0)
    ax.set_xlabel(f"silhouette width s(i); mean {result.mean:.3f} (dashed)")
    ax.set_ylabel("items, by cluster")
    ax.set_title(title or f"silhouette of {len(clusters)} clusters", fontsize=11)
    ax.text(1.02, 1.01, "cluster: n | mean", transform=ax.transAxes, fontsize=8)
    if path is not None:
        save(figure, path)
    return figure


def index_curves(ks, silhouette, calinski_harabasz, davies_bouldin, path=None, *,
                 title=None):
    """The three validity indices against the number of clusters: the mean
    silhouette width (higher is better), Calinski-Harabasz (higher is
    better) and Davies-Bouldin (lower is better), each best k marked.

    Returns
    -------
    matplotlib.figure.Figure
    """
    Figure = _matplotlib()
    ks = np.asarray(ks)
    figure = Figure(figsize=(11, 3.6), layout="constrained")
    panels = figure.subplots(1, 3)
    for ax, values, name, best in (
            (panels[0], silhouette, "mean silhouette width", np.nanargmax),
            (panels[1], calinski_harabasz, "Calinski-Harabasz", np.nanargmax),
            (panels[2], davies_bouldin, "Davies-Bouldin", np.nanargmin)):
        values = np.asarray(values, dtype=float)
        ax.plot(ks, values, "o-", color="#4c72b0", markersize=4)
        at = int(best(values))
        ax.plot(ks[at], values[at], "o", color="#c44e52", markersize=9, fillstyle="none",
                markeredgewidth=2)
        better = "lower" if best is np.nanargmin else "higher"
        ax.set_title(f"{name}\n({better} is better; best k = {ks[at]})", fontsize=10)
        ax.set_xlabel("clusters k")
        ax.set_xticks(ks)
        ax.grid(alpha=0.3)
    if title:
        figure.suptitle(title)
    if path is not None:
        save(figure, path)
    return figure
