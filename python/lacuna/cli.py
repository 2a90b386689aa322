"""The command line: ``python3 -m lacuna COMMAND FILE [options]``.

Reads a TSV or CSV table (header of feature names, first column of item
names, empty/NA/NaN cells missing), runs one analysis and writes TSV to
stdout or to --out.  Bad input gets one line on stderr and exit status 2;
files are written whole or not at all.
"""
import argparse
import contextlib
import os
import sys
import threading
import time

import numpy as np

from . import _codes
from ._files import write_atomically
from ._table import InputError, read_labels, read_table, separator_for, tsv

PROGRAM = "lacuna"


class _Parser(argparse.ArgumentParser):
    """argparse with its complaints on one line."""

    def error(self, message):
        raise InputError(f"{message} (see {self.prog} --help)")


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} must be at least 1")
    return value


def _number(text):
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None


def _common(parser, metric=True, items=True):
    parser.add_argument("file", help="TSV or CSV table: header row of feature names, "
                        "first column of item names; empty, NA and NaN cells are missing")
    parser.add_argument("--sep", help="cell separator (default: ',' for .csv, else tab); "
                        "'tab', 'comma' or one character")
    parser.add_argument("--out", metavar="FILE", help="write the main table here (default stdout)")
    parser.add_argument("--threads", type=_positive, metavar="N",
                        help="threads the library may use (default: the cores available)")
    if items:
        parser.add_argument("--columns", action="store_true",
                            help="cluster the columns instead of the rows")
    if metric:
        parser.add_argument("--metric", default="e", help="distance measure: e sqeuclidean "
                            "(mean of squared differences), b cityblock, c pearson, "
                            "a abs-pearson, u uncentered, x abs-uncentered, s spearman, "
                            "k kendall (default e)")
        parser.add_argument("--log2", action="store_true", help="take base-2 logarithms first")
        for axis in ("rows", "columns"):
            parser.add_argument(f"--center-{axis}", choices=("mean", "median"),
                                help=f"subtract each {axis[:-1]}'s mean or median")
            parser.add_argument(f"--normalize-{axis}", action="store_true",
                                help=f"scale each {axis[:-1]} to unit length")


def _seed(parser):
    parser.add_argument("--seed", type=int, help="seed of the random starts (repeatable runs)")


def _picture(parser, what):
    parser.add_argument("--picture", metavar="FILE", help=f"draw {what} into FILE.png or FILE.svg")


def build_parser():
    parser = _Parser(prog=PROGRAM, description="Clustering, self-organising maps and "
                     "principal components of a data table with missing values.",
                     epilog="example: lacuna tree data/votes_repub.tsv --metric pearson "
                     "--clusters 4 --labels clusters.tsv --picture heatmap.png; "
                     "lacuna COMMAND --help for each command's options")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True

    for name, what in (("kmeans", "k-means"), ("kmedians", "k-medians")):
        sub = commands.add_parser(name, help=f"{what} clustering", description=
                                  f"{what} clustering; writes the cluster of each item.")
        _common(sub)
        sub.add_argument("-k", "--clusters", type=_positive, required=True)
        sub.add_argument("--passes", type=_positive, default=10, help="random starts (10)")
        sub.add_argument("--centroids", metavar="FILE", help="write the centroids here")
        _seed(sub)
        _picture(sub, "a heatmap of the data with its rows in cluster order")
        sub.set_defaults(run=_run_kcluster, method="a" if name == "kmeans" else "m")

    sub = commands.add_parser("kmedoids", help="k-medoids clustering", description=
                              "k-medoids clustering; writes each item's cluster and medoid.")
    _common(sub)
    sub.add_argument("-k", "--clusters", type=_positive, required=True)
    sub.add_argument("--passes", type=_positive, default=10, help="random starts (10)")
    _seed(sub)
    _picture(sub, "a heatmap of the data with its rows in cluster order")
    sub.set_defaults(run=_run_kmedoids)

    sub = commands.add_parser("tree", help="hierarchical clustering", description=
                              "Hierarchical clustering; writes the tree as a linkage table "
                              "(scipy's numbering: items 0 .. N-1, node k as N+k).")
    _common(sub)
    sub.add_argument("--method", default="a", help="linkage: s single, m complete, "
                     "a average, c centroid (default a)")
    sub.add_argument("--newick", metavar="FILE", help="write the tree in Newick format here")
    sub.add_argument("-k", "--clusters", type=_positive,
                     help="cut the tree into this many clusters (written to --labels)")
    sub.add_argument("--labels", metavar="FILE", help="write each item's cluster here")
    _picture(sub, "a clustered heatmap (rows and columns both clustered)")
    sub.add_argument("--dendrogram", metavar="FILE",
                     help="draw the dendrogram of the items into FILE.png or FILE.svg")
    sub.set_defaults(run=_run_tree)

    sub = commands.add_parser("som", help="self-organising map", description=
                              "Self-organising map; writes each item's cell (x, y).")
    _common(sub)
    sub.add_argument("--grid", type=_positive, nargs=2, default=(4, 4), metavar=("X", "Y"))
    sub.add_argument("--tau", type=_number, default=0.02, help="initial learning rate (0.02)")
    sub.add_argument("--iterations", type=_positive, default=10000)
    sub.add_argument("--cells", metavar="FILE", help="write the cell vectors here")
    sub.add_argument("--component", help="feature of the component plane in the picture")
    _seed(sub)
    _picture(sub, "the grid's item counts and a component plane")
    sub.set_defaults(run=_run_som)

    sub = commands.add_parser("pca", help="principal component analysis", description=
                              "Principal components of a complete table; writes the scores.")
    _common(sub, metric=False, items=False)
    sub.add_argument("--no-center", action="store_true", help="do not subtract column means")
    sub.add_argument("--scale", action="store_true",
                     help="divide each column by its standard deviation")
    sub.add_argument("--loadings", metavar="FILE", help="write the components here")
    sub.add_argument("--variance", metavar="FILE", help="write the explained variance here")
    sub.add_argument("--classes", metavar="FILE",
                     help="table of item name and class, to colour the picture")
    sub.add_argument("-k", "--clusters", type=_positive,
                     help="colour the picture by k-means clusters of the rows as decomposed "
                     "(centred, and scaled with --scale) instead")
    _seed(sub)
    _picture(sub, "the scores and the explained variance")
    sub.set_defaults(run=_run_pca)

    sub = commands.add_parser("distance", help="distance matrix", description=
                              "The distances between all pairs of items.")
    _common(sub)
    sub.add_argument("--pairs", action="store_true",
                     help="one line per pair (item1, item2, distance) instead of the matrix")
    sub.set_defaults(run=_run_distance)

    sub = commands.add_parser("weights", help="item weights", description=
                              "One weight per item, smaller where items crowd.")
    _common(sub)
    sub.add_argument("--cutoff", type=_number, required=True,
                     help="distance below which an item counts as a neighbour")
    sub.add_argument("--exponent", type=_number, default=1.0)
    sub.set_defaults(run=_run_weights)

    from . import choose_k
    choose_k.add_parser(commands, _common, _positive, _seed)
    return parser


# --- running -------------------------------------------------------------

@contextlib.contextmanager
def _elapsed(label):
    """On a terminal, show the elapsed time of a call that takes over 1 s."""
    if not (hasattr(sys.stderr, "isatty") and sys.stderr.isatty()):
        yield
        return
    done = threading.Event()
    start = time.monotonic()
    shown = []

    def tick():
        while not done.wait(1.0):
            sys.stderr.write(f"\r{label}: {time.monotonic() - start:.0f} s")
            sys.stderr.flush()
            shown.append(True)

    timer = threading.Thread(target=tick, daemon=True)
    timer.start()
    try:
        yield
    finally:
        done.set()
        timer.join()
        if shown:
            sys.stderr.write(f"\r{label}: done in {time.monotonic() - start:.1f} s\n")
            sys.stderr.flush()


class _Outputs:
    """Everything a command writes, kept until the analysis has succeeded."""

    def __init__(self):
        self.files = []   # (path, bytes or figure)

    def table(self, path, text):
        self.files.append((path, text))

    def picture(self, path, figure):
        self.files.append((path, figure))

    def write(self):
        from .pictures import save
        for path, content in self.files:
            if path is None or path == "-":
                sys.stdout.write(content)
                sys.stdout.flush()
            elif isinstance(content, str):
                write_atomically(path, lambda out, c=content: out.write(c.encode()))
            else:
                save(content, path)


def _check_outputs(args):
    """Refuse unwritable picture names before the work starts."""
    for option in ("picture", "dendrogram", "silhouette_picture"):
        if not getattr(args, option, None):
            continue
        from .pictures import picture_format
        try:
            picture_format(getattr(args, option))
        except ValueError as exc:
            raise InputError(f"--{option}: {exc}") from None
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            raise InputError("--picture needs matplotlib (Debian: python3-matplotlib)") from None
    for option in ("out", "centroids", "newick", "labels", "cells", "loadings", "variance",
                   "picture", "dendrogram", "silhouette_picture"):
        path = getattr(args, option, None)
        if path and path != "-":
            folder = os.path.dirname(os.path.abspath(path))
            if not os.path.isdir(folder):
                raise InputError(f"--{option} {path}: no folder {folder}")


def _codes_of(args):
    if hasattr(args, "metric"):
        try:
            args.metric = _codes.code(args.metric, _codes.METRICS, "metric")
        except ValueError as exc:
            raise InputError(f"--metric {args.metric}: {exc}") from None
    if getattr(args, "run", None) is _run_tree:
        try:
            args.method = _codes.code(args.method, _codes.TREE_METHODS, "linkage method")
        except ValueError as exc:
            raise InputError(f"--method {args.method}: {exc}") from None
        if args.clusters is not None and not args.labels:
            raise InputError("--clusters needs --labels FILE to write the clusters to")
        if args.labels and args.clusters is None:
            raise InputError("--labels needs --clusters K")


def _options(args):
    options = dict(axis=1 if getattr(args, "columns", False) else 0,
                   n_threads=args.threads)
    if hasattr(args, "metric"):
        options.update(metric=args.metric, log2=args.log2, center_rows=args.center_rows,
                       center_columns=args.center_columns,
                       normalize_rows=args.normalize_rows,
                       normalize_columns=args.normalize_columns)
    return options


def _items(table, args):
    columns = getattr(args, "columns", False)
    names = table.feature_names if columns else table.item_names
    what = "columns" if columns else "rows"
    return names, what


def _check_clusters(table, args):
    names, what = _items(table, args)
    if args.clusters > len(names):
        raise InputError(f"--clusters {args.clusters}: {table.path} has only {len(names)} "
                         f"items ({what}){'; --columns clusters the columns' if not getattr(args, 'columns', False) else ''}")


def _run_kcluster(args, table, outputs, lacuna):
    _check_clusters(table, args)
    names, _ = _items(table, args)
    result = lacuna.kcluster(table.values, args.clusters, method=args.method,
                             passes=args.passes, random_state=args.seed, **_options(args))
    outputs.table(args.out, tsv(["name", "cluster"], zip(names, result.labels)))
    if args.centroids:
        features = table.item_names if args.columns else table.feature_names
        outputs.table(args.centroids, tsv(["cluster"] + list(features),
                                          ([c] + list(row) for c, row in
                                           enumerate(result.centroids))))
    _cluster_picture(args, table, outputs, lacuna, result.labels)
    _note(args, f"{args.clusters} clusters of {len(names)} items, error "
          f"{result.error:.6g}, found by {result.found} of {args.passes} passes")


def _cluster_picture(args, table, outputs, lacuna, labels):
    """The adjusted data as a heatmap, the items in cluster order."""
    if not args.picture:
        return
    from .pictures import heatmap
    shown = _adjusted(args, table, lacuna)
    if args.columns:
        shown = shown.T
    outputs.picture(args.picture, heatmap(
        shown, row_names=_items(table, args)[0],
        column_names=table.item_names if args.columns else table.feature_names,
        row_groups=labels, colour_label=_adjusted_label(args), scale=_colour_scale(args),
        title=f"{os.path.basename(table.path)}: {args.clusters} clusters"))


def _adjusted(args, table, lacuna):
    return lacuna.adjust(table.values, log2=args.log2, center_rows=args.center_rows,
                         center_columns=args.center_columns,
                         normalize_rows=args.normalize_rows,
                         normalize_columns=args.normalize_columns)


def _run_kmedoids(args, table, outputs, lacuna):
    _check_clusters(table, args)
    names, _ = _items(table, args)
    result = lacuna.kmedoids(table.values, args.clusters, passes=args.passes,
                             random_state=args.seed, **_options(args))
    medoid = [names[result.medoids[c]] for c in result.labels]
    outputs.table(args.out, tsv(["name", "cluster", "medoid"],
                                zip(names, result.labels, medoid)))
    _cluster_picture(args, table, outputs, lacuna, result.labels)
    _note(args, f"{args.clusters} clusters of {len(names)} items, error "
          f"{result.error:.6g}, found by {result.found} of {args.passes} passes")


def _run_tree(args, table, outputs, lacuna):
    names, what = _items(table, args)
    if len(names) < 2:
        raise InputError(f"{table.path}: a tree needs at least 2 items ({what}); there is 1")
    if args.clusters is not None:
        _check_clusters(table, args)
    options = _options(args)
    tree = lacuna.tree(table.values, method=args.method, **options)
    tree.names = list(names)
    n = tree.n_items
    z = tree.linkage
    rows = []
    for k in range(n - 1):
        left, right = int(z[k, 0]), int(z[k, 1])
        rows.append([n + k, left, right, float(tree.heights[k]), float(tree.raw_heights[k]),
                     int(z[k, 3]), names[left] if left < n else "",
                     names[right] if right < n else ""])
    outputs.table(args.out, tsv(["node", "left", "right", "height", "raw_height", "count",
                                 "left_name", "right_name"], rows))
    if args.newick:
        outputs.table(args.newick, tree.newick() + "\n")
    labels = tree.cut(args.clusters) if args.clusters is not None else None
    if labels is not None:
        outputs.table(args.labels, tsv(["name", "cluster"], zip(names, labels)))
    if args.dendrogram:
        from .pictures import dendrogram
        outputs.picture(args.dendrogram, dendrogram(tree))
    if args.picture:
        from .pictures import heatmap
        other = dict(options, axis=1 - options["axis"])
        other_names = table.item_names if args.columns else table.feature_names
        other_tree = lacuna.tree(table.values, method=args.method, **other) \
            if len(other_names) > 1 else None
        if other_tree is not None:
            other_tree.names = list(other_names)
        row_tree, column_tree = (other_tree, tree) if args.columns else (tree, other_tree)
        shown = _adjusted(args, table, lacuna)
        title = (f"{os.path.basename(table.path)}: {_codes.name(args.method, _codes.TREE_METHODS)}"
                 f" linkage, {_codes.name(args.metric, _codes.METRICS)}")
        outputs.picture(args.picture, heatmap(
            shown, row_tree, column_tree, row_names=table.item_names,
            column_names=table.feature_names, title=title, colour_label=_adjusted_label(args),
            row_groups=None if args.columns else labels, scale=_colour_scale(args)))
    _note(args, f"tree of {n} items ({what}), root at height {tree.heights[-1]:.6g}")


def _colour_scale(args):
    """Centred data get the diverging scale about 0; other data the scale
    their range calls for."""
    return "diverging" if args.center_rows or args.center_columns else "auto"


def _adjusted_label(args):
    steps = []
    if args.log2:
        steps.append("log2")
    for axis in ("rows", "columns"):
        centre = getattr(args, f"center_{axis}")
        if centre:
            steps.append(f"{axis} {centre}-centred")
        if getattr(args, f"normalize_{axis}"):
            steps.append(f"{axis} normalised")
    return "value" + (f" ({', '.join(steps)})" if steps else "")


def _run_som(args, table, outputs, lacuna):
    names, what = _items(table, args)
    if len(names) < 2:
        raise InputError(f"{table.path}: a map needs at least 2 items ({what})")
    result = lacuna.som(table.values, tuple(args.grid), tau=args.tau,
                        iterations=args.iterations, random_state=args.seed, **_options(args))
    features = table.item_names if args.columns else table.feature_names
    result.names, result.feature_names = list(names), list(features)
    outputs.table(args.out, tsv(["name", "x", "y"],
                                ([name, int(x), int(y)] for name, (x, y)
                                 in zip(names, result.cell_of_item))))
    gx, gy = args.grid
    if args.cells:
        outputs.table(args.cells, tsv(["x", "y"] + list(features),
                                      ([x, y] + list(result.cells[x, y]) for x in range(gx)
                                       for y in range(gy))))
    if args.picture:
        from .pictures import som_map
        if args.component is not None and args.component not in features:
            raise InputError(f"--component {args.component}: no feature of that name in "
                             f"{table.path}")
        outputs.picture(args.picture, som_map(result, component=args.component,
                                              title=os.path.basename(table.path)))
    _note(args, f"{len(names)} items on a {gx} x {gy} map, "
          f"{int((result.counts > 0).sum())} cells used")


def _run_pca(args, table, outputs, lacuna):
    missing = np.argwhere(np.isnan(table.values))
    if missing.size:
        r, c = (int(i) for i in missing[0])
        raise InputError(f"{table.path}: row {table.item_names[r]!r}, column "
                         f"{table.feature_names[c]!r} is missing ({len(missing)} missing "
                         f"values); PCA needs complete data")
    if args.classes and args.clusters:
        raise InputError("give --classes or --clusters, not both")
    classes = read_labels(args.classes, table.item_names) if args.classes else None
    result = lacuna.pca(table.values, center=not args.no_center, scale=args.scale,
                        n_threads=args.threads)
    if args.clusters:
        # Clustered as decomposed (centred, scaled): the colours belong to
        # the scores drawn.
        _check_clusters(table, args)
        decomposed = (table.values - result.mean) / result.scale
        classes = lacuna.kcluster(decomposed, args.clusters, random_state=args.seed,
                                  n_threads=args.threads).labels.tolist()
    k = result.singular_values.size
    labels = [f"PC{i + 1}" for i in range(k)]
    outputs.table(args.out, tsv(["name"] + labels,
                                ([name] + list(row) for name, row in
                                 zip(table.item_names, result.scores))))
    if args.loadings:
        outputs.table(args.loadings, tsv(["component"] + table.feature_names,
                                         ([label] + list(row) for label, row in
                                          zip(labels, result.components))))
    if args.variance:
        outputs.table(args.variance, tsv(
            ["component", "singular_value", "explained_variance", "ratio"],
            ([label, s, v, r] for label, s, v, r in
             zip(labels, result.singular_values, result.explained_variance,
                 result.explained_variance_ratio))))
    if args.picture:
        from .pictures import pca_plot
        outputs.picture(args.picture, pca_plot(result, labels=classes,
                                               legend_title="class" if args.classes
                                               else "cluster",
                                               title=os.path.basename(table.path)))
    _note(args, f"{k} components; the first two explain "
          f"{100 * result.explained_variance_ratio[:2].sum():.1f} % of the variance")


def _run_distance(args, table, outputs, lacuna):
    names, what = _items(table, args)
    if len(names) < 2:
        raise InputError(f"{table.path}: distances need at least 2 items ({what})")
    square = lacuna.distance_matrix(table.values, **_options(args))
    if args.pairs:
        rows = ([names[i], names[j], float(square[i, j])] for i in range(len(names))
                for j in range(i + 1, len(names)))
        outputs.table(args.out, tsv(["item1", "item2", "distance"], rows))
    else:
        outputs.table(args.out, tsv(["name"] + list(names),
                                    ([name] + [float(v) for v in row]
                                     for name, row in zip(names, square))))


def _run_weights(args, table, outputs, lacuna):
    names, _ = _items(table, args)
    weights = lacuna.item_weights(table.values, cutoff=args.cutoff, exponent=args.exponent,
                                  **_options(args))
    outputs.table(args.out, tsv(["name", "weight"], ((n, float(w)) for n, w in
                                                     zip(names, weights))))


def _note(args, text):
    """A summary for stderr, printed once the timer has finished its line."""
    args.notes.append(f"{PROGRAM} {args.command}: {text}")


def _one_line(text):
    return " ".join(str(text).split())


def main(argv=None):
    """Run the command line; returns the exit status."""
    parser = build_parser()
    command = "lacuna"
    try:
        args = parser.parse_args(argv)
        command = f"{PROGRAM} {args.command}"
        _codes_of(args)
        _check_outputs(args)
        separator_for(args.file, args.sep)
        table = read_table(args.file, args.sep)
        import lacuna
        outputs = _Outputs()
        args.notes = []
        with _elapsed(command):
            try:
                args.run(args, table, outputs, lacuna)
            except ValueError as exc:
                raise InputError(f"{args.file}: {exc}") from None
        outputs.write()
        for note in args.notes:
            print(note, file=sys.stderr)
    except InputError as exc:
        print(f"{command}: {_one_line(exc)}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        raise
    except (MemoryError, RuntimeError, OSError) as exc:
        print(f"{command}: {_one_line(exc)}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{command}: interrupted", file=sys.stderr)
        return 130
    except Exception as exc:  # a fault of this program, not of the input
        if os.environ.get("LACUNA_TRACEBACK"):
            raise
        print(f"{command}: internal error: {type(exc).__name__}: {_one_line(exc)} "
              "(LACUNA_TRACEBACK=1 shows where)", file=sys.stderr)
        return 1
    return 0


def entry():
    """Console-script entry: exit with main()'s status; a closed pipe is quiet."""
    try:
        status = main()
        sys.stdout.flush()
    except BrokenPipeError:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        status = 0
    sys.exit(status)
