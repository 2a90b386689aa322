"""The command line: ``python3 -m lacuna COMMAND FILE [options]``.

Reads a TSV or CSV table (header of feature names, first column of item
names, empty/NA/NaN cells missing; '-' is stdin), runs one analysis and
writes TSV to stdout or to --out.  Bad input gets one line on stderr and
exit status 2; outputs are checked before the work and written together
once it has succeeded, regular files whole or not at all, other targets
(FIFOs, devices, /dev/stdout) through in place (see _files).
"""
import argparse
import contextlib
import os
import sys
import threading
import time
import warnings

import numpy as np

from . import _codes
from . import _files
from ._table import InputError, drop_empty, read_labels, read_table, separator_for, tsv

PROGRAM = "lacuna"


class _Parser(argparse.ArgumentParser):
    """argparse with its complaints on one line."""

    def error(self, message):
        raise InputError(f"{message} (see {self.prog} --help)")


_INT_MAX = 2**31 - 1


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} must be at least 1")
    if value > _INT_MAX:
        raise argparse.ArgumentTypeError(f"{text} is more than the library takes ({_INT_MAX})")
    return value


def _finite(text):
    value = _number(text)
    if not np.isfinite(value):
        raise argparse.ArgumentTypeError(f"{text!r} is not a finite number")
    return value


def _above_zero(text):
    value = _finite(text)
    if not value > 0:
        raise argparse.ArgumentTypeError(f"{text} must be more than 0")
    return value


def _number(text):
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None


def _common(parser, metric=True, items=True, peer_metrics=False, default_metric="euclidean"):
    parser.add_argument("file", help="TSV or CSV table ('-' reads stdin, tab-separated "
                        "unless --sep says otherwise): header row of "
                        "feature names, first column of item names; empty, NA and NaN cells "
                        "are missing")
    names = parser.add_mutually_exclusive_group()
    names.add_argument("--row-names", dest="row_names", action="store_const", const=True,
                       help="the first column names the items (the default when its header "
                       "is empty, 'name', 'id' or the like, or when it holds text)")
    names.add_argument("--no-row-names", dest="row_names", action="store_const", const=False,
                       help="every column is data; the items are named 1, 2, ...")
    parser.add_argument("--drop-empty", action="store_true",
                        help="leave out rows and columns with no value (and say which); "
                        "by default they are refused")
    parser.add_argument("--sep", help="cell separator (default: ',' for .csv, else tab); "
                        "'tab', 'comma' or one character")
    parser.add_argument("--out", metavar="FILE", help="write the main table here (default stdout)")
    parser.add_argument("--threads", type=_positive, metavar="N",
                        help="threads the library may use (default: the cores available)")
    if items:
        parser.add_argument("--columns", action="store_true",
                            help="cluster the columns instead of the rows")
    if metric:
        if peer_metrics:
            parser.add_argument("--metric", default=default_metric, help="distance measure: "
                                "euclidean, sqeuclidean, cityblock (scipy's; with missing "
                                "values R dist's rule), e mean-squared (mean of squared "
                                "differences), b mean-absolute, c pearson, a abs-pearson, "
                                "u uncentered, x abs-uncentered, s spearman, k kendall "
                                f"(default {default_metric}"
                                + (", as scipy's)" if default_metric == "euclidean" else
                                   ": the squared distances k-means minimises, per feature)"))
        else:
            parser.add_argument("--metric", default="e", help="distance measure: e "
                                "mean-squared (mean of squared differences), b "
                                "mean-absolute, c pearson, a abs-pearson, u uncentered, "
                                "x abs-uncentered, s spearman, k kendall (default e)")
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


class _Version(argparse.Action):
    """--version: the package's and the loaded library's versions."""

    def __call__(self, parser, namespace, values, option_string=None):
        import lacuna
        library = ".".join(str(part) for part in lacuna.library_version())
        print(f"{PROGRAM} {lacuna.__version__} (library liblacuna {library}, "
              f"{lacuna.LIBRARY_PATH})")
        parser.exit()


def build_parser():
    parser = _Parser(prog=PROGRAM, description="Clustering, self-organising maps and "
                     "principal components of a data table with missing values.",
                     epilog="example: lacuna tree data/votes_repub.tsv --metric pearson "
                     "--clusters 4 --labels clusters.tsv --picture heatmap.png; "
                     "lacuna COMMAND --help for each command's options")
    parser.add_argument("--version", action=_Version, nargs=0,
                        help="print the package's and the library's versions")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True

    for name, what in (("kmeans", "k-means"), ("kmedians", "k-medians")):
        sub = commands.add_parser(name, help=f"{what} clustering", description=
                                  f"{what} clustering; writes the cluster of each item.")
        _common(sub, peer_metrics=True, default_metric="e")
        sub.add_argument("-k", "--clusters", type=_positive, required=True)
        sub.add_argument("--passes", type=_positive, default=10,
                         help="starts; the best pass is kept (10, as scikit-learn 1.2's n_init)")
        sub.add_argument("--init", default="k-means++", metavar="START",
                         help="how each pass starts: k-means++ (default; greedy k-means++ "
                         "seeding, as scikit-learn's KMeans), assignment (a random assignment "
                         "of the items to clusters, the C library's CLibKcluster), or a "
                         "centroid table FILE as --centroids writes (one pass from those "
                         "centres; R's kmeans takes k random items as centres)")
        sub.add_argument("--lloyd-only", action="store_true",
                         help="end each pass when no item has a nearer centre (Lloyd's "
                         "iteration, as scikit-learn), without the single-item moves "
                         "(Hartigan-Wong, as R's kmeans) that follow by default")
        sub.add_argument("--centroids", metavar="FILE", help="write the centroids here "
                         "(a table that 'lacuna assign' and --init read)")
        sub.add_argument("--dask", metavar="SCHEDULER|local:N",
                         help="run on a Dask cluster: a scheduler address such as "
                         "tcp://scheduler:8786, or local:N for N local worker processes; "
                         "one k-means|| start instead of --passes random ones, with "
                         "dask's progress bar on stderr")
        _seed(sub)
        _picture(sub, "a heatmap of the data with its rows in cluster order")
        sub.set_defaults(run=_run_kcluster, method="a" if name == "kmeans" else "m")

    sub = commands.add_parser("assign", help="assign items to saved centroids", description=
                              "Assigns each item to its nearest centroid; writes the cluster "
                              "and the distance of each item.")
    _common(sub, peer_metrics=True, default_metric="e")
    sub.add_argument("--centroids", metavar="FILE", required=True, dest="centroid_table",
                     help="centroid table as 'lacuna kmeans --centroids' writes: a header of "
                     "'cluster' and the feature names, one row per centroid")
    sub.set_defaults(run=_run_assign)

    sub = commands.add_parser("kmedoids", help="k-medoids clustering", description=
                              "k-medoids clustering; writes each item's cluster and medoid.")
    _common(sub, peer_metrics=True)
    sub.add_argument("-k", "--clusters", type=_positive, required=True)
    sub.add_argument("--init", choices=("build", "random"), default="build",
                     help="how PAM starts before its swaps: build (default, as R's "
                     "cluster::pam: the medoids chosen one by one, each lowering the "
                     "total most; deterministic) or random (--passes random sets of "
                     "medoids, the best kept)")
    sub.add_argument("--passes", type=_positive, default=10,
                     help="random starts for --init random (10)")
    _seed(sub)
    _picture(sub, "a heatmap of the data with its rows in cluster order")
    sub.set_defaults(run=_run_kmedoids)

    sub = commands.add_parser("tree", help="hierarchical clustering", description=
                              "Hierarchical clustering; writes the tree as a linkage table "
                              "(scipy's numbering: items 0 .. N-1, node k as N+k).")
    _common(sub, peer_metrics=True)
    sub.add_argument("--method", default="average", help="linkage: single, complete, "
                     "average, weighted, centroid, median or ward (or their letters s m a q "
                     "c d w; default average, as scipy's and R's most used)")
    sub.add_argument("--optimal-order", action="store_true",
                     help="flip the tree's children into the optimal leaf order (the least "
                     "sum of distances between neighbouring leaves, as scipy's "
                     "optimal_leaf_ordering); the default keeps the order as built")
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
    sub.add_argument("--tau", type=_above_zero, default=0.02,
                     help="initial learning rate (0.02)")
    sub.add_argument("--iterations", type=_positive, default=10000)
    sub.add_argument("--cells", metavar="FILE", help="write the cell vectors here")
    sub.add_argument("--component", help="feature of the component plane in the picture")
    _seed(sub)
    _picture(sub, "the grid's item counts and a component plane")
    sub.set_defaults(run=_run_som)

    sub = commands.add_parser("pca", help="principal component analysis", description=
                              "Principal components of a table; writes the scores. Missing "
                              "values need --missing iterative.")
    _common(sub, metric=False, items=False)
    sub.add_argument("-n", "--components", type=_positive, metavar="K",
                     help="components to keep (default: all; 2 with --missing iterative, "
                          "missMDA's default)")
    sub.add_argument("--missing", choices=("error", "iterative"), default="error",
                     help="'error' (the default) refuses missing values; 'iterative' fills "
                          "them by regularised iterative PCA on K components")
    sub.add_argument("--completed", metavar="FILE",
                     help="with --missing iterative: write the table with its holes filled")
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
    _common(sub, peer_metrics=True)
    sub.add_argument("--pairs", action="store_true",
                     help="one line per pair (item1, item2, distance) instead of the matrix")
    sub.set_defaults(run=_run_distance)

    sub = commands.add_parser("weights", help="item weights", description=
                              "One weight per item, smaller where items crowd.")
    _common(sub)
    sub.add_argument("--cutoff", type=_finite, required=True,
                     help="distance below which an item counts as a neighbour")
    sub.add_argument("--exponent", type=_finite, default=1.0)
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
    """Everything a command writes, kept until the analysis has succeeded,
    then written together (see _files.commit)."""

    def __init__(self, labels=None):
        self.files = []   # (path, text or figure)
        self.labels = labels or {}

    def table(self, path, text):
        self.files.append((path, text))

    def picture(self, path, figure):
        self.files.append((path, figure))

    def write(self):
        items = []
        for path, content in self.files:
            if isinstance(content, str):
                data = content.encode()
            else:
                import io
                from .pictures import picture_format
                buffer = io.BytesIO()
                content.savefig(buffer, format=picture_format(path), dpi=100)
                data = buffer.getvalue()
            items.append((path, data))
        labels = [self.labels.get(path, "the main table" if path is None else path)
                  for path, _ in items]
        try:
            targets = _files.plan([(path, label) for (path, _), label in zip(items, labels)])
        except _files.OutputError as exc:
            raise InputError(str(exc)) from None
        _files.commit([(target, data) for target, (_, data) in zip(targets, items)])


_OUTPUT_OPTIONS = ("out", "centroids", "newick", "labels", "cells", "loadings", "variance",
                   "picture", "dendrogram", "silhouette_picture")


def _check_outputs(args):
    """Refuse outputs that cannot be written before the work starts (see
    _files.plan); returns the label of each path for messages."""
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
    given = [(getattr(args, option), f"--{option} {getattr(args, option)}")
             for option in _OUTPUT_OPTIONS if getattr(args, option, None)]
    if hasattr(args, "out") and args.out is None:
        given.insert(0, (None, "the main table"))
    try:
        _files.plan(given)
    except _files.OutputError as exc:
        raise InputError(str(exc)) from None
    return {path: label for path, label in given}


def _codes_of(args):
    if hasattr(args, "metric"):
        try:
            # The commands on 1.2 exports take the peers' measures too; the
            # k-medoids iteration of random assignments does not.
            run = getattr(args, "run", None)
            peers = run in (_run_tree, _run_distance, _run_kcluster, _run_assign) or (
                run is _run_kmedoids and getattr(args, "init", "build") != "assignment") or (
                getattr(run, "takes_peer_metrics", False))
            table = _codes.METRICS if peers else _codes.ORIGINAL_METRICS
            args.metric = _codes.code(args.metric, table, "metric")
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


def _features(table, args):
    return table.item_names if getattr(args, "columns", False) else table.feature_names


def _centroid_table(path, table, args):
    """The centroids of a table as --centroids writes it, its features in
    the data's order (matched by name)."""
    saved = read_table(path, args.sep if path.endswith(".csv") == args.file.endswith(".csv")
                       else None)
    features = list(_features(table, args))
    missing = [f for f in features if f not in saved.feature_names]
    if missing:
        raise InputError(f"{path}: no centroid column for feature {missing[0]!r} of "
                         f"{table.path}")
    order = [saved.feature_names.index(f) for f in features]
    return saved.values[:, order]


def _run_kcluster(args, table, outputs, lacuna):
    _check_clusters(table, args)
    names, _ = _items(table, args)
    if args.dask:
        from ._cli_dask import run_kcluster
        labels, note = run_kcluster(args, table, outputs, lacuna, names, _options(args))
        _cluster_picture(args, table, outputs, lacuna, labels)
        _note(args, note)
        return
    init = args.init
    if init not in ("k-means++", "assignment"):
        if not os.path.exists(init):
            raise InputError(f"--init {init}: neither k-means++, assignment nor a file")
        init = _centroid_table(init, table, args)
        if init.shape[0] != args.clusters:
            raise InputError(f"--init {args.init}: {init.shape[0]} centroids for "
                             f"--clusters {args.clusters}")
    result = lacuna.kcluster(table.values, args.clusters, method=args.method, init=init,
                             passes=args.passes, single_moves=not args.lloyd_only,
                             random_state=args.seed, **_options(args))
    outputs.table(args.out, tsv(["name", "cluster"], zip(names, result.labels)))
    if args.centroids:
        features = table.item_names if args.columns else table.feature_names
        outputs.table(args.centroids, tsv(["cluster"] + list(features),
                                          ([c] + list(row) for c, row in
                                           enumerate(result.centroids))))
    _cluster_picture(args, table, outputs, lacuna, result.labels)
    _note(args, f"{args.clusters} clusters of {len(names)} items, error "
          f"{result.error:.6g}, found by {result.found} of {args.passes} passes")


def _run_assign(args, table, outputs, lacuna):
    names, _ = _items(table, args)
    centroids = _centroid_table(args.centroid_table, table, args)
    options = _options(args)
    adjusted = _adjusted(args, table, lacuna)
    labels, distances = lacuna.assign(adjusted, centroids, metric=options["metric"],
                                      axis=options["axis"], n_threads=options["n_threads"])
    outputs.table(args.out, tsv(["name", "cluster", "distance"],
                                ((n, int(c), float(d)) for n, c, d in
                                 zip(names, labels, distances))))
    _note(args, f"{len(names)} items assigned to {centroids.shape[0]} centroids")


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
    result = lacuna.kmedoids(table.values, args.clusters, init=args.init,
                             passes=args.passes, random_state=args.seed, **_options(args))
    medoid = [names[result.medoids[c]] for c in result.labels]
    outputs.table(args.out, tsv(["name", "cluster", "medoid"],
                                zip(names, result.labels, medoid)))
    _cluster_picture(args, table, outputs, lacuna, result.labels)
    how = ("from PAM's build" if args.init == "build" else
           f"found by {result.found} of {args.passes} random starts")
    _note(args, f"{args.clusters} clusters of {len(names)} items, error "
          f"{result.error:.6g}, {how}")


def _run_tree(args, table, outputs, lacuna):
    names, what = _items(table, args)
    if len(names) < 2:
        raise InputError(f"{table.path}: a tree needs at least 2 items ({what}); there is 1")
    if args.clusters is not None:
        _check_clusters(table, args)
    options = _options(args)
    tree = _ordered(lacuna, table.values, args, options)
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
        other_tree = _ordered(lacuna, table.values, args, other) \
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


def _ordered(lacuna, values, args, options):
    """The tree of the items, in the optimal leaf order when asked."""
    tree = lacuna.tree(values, method=args.method, **options)
    if not args.optimal_order:
        return tree
    distances = lacuna.distance_matrix(values, condensed=True, **options)
    return lacuna.optimal_leaf_ordering(tree, distances)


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
    if missing.size and args.missing != "iterative":
        r, c = (int(i) for i in missing[0])
        raise InputError(f"{table.path}: row {table.item_names[r]!r}, column "
                         f"{table.feature_names[c]!r} is missing ({len(missing)} missing "
                         f"values); PCA needs complete data, or --missing iterative to "
                         f"fill them")
    if args.completed and args.missing != "iterative":
        raise InputError("--completed needs --missing iterative")
    rank = min(table.values.shape)
    if args.components is not None and args.components > rank:
        raise InputError(f"--components {args.components}: a {table.values.shape[0]} x "
                         f"{table.values.shape[1]} table has at most {rank}")
    if args.missing == "iterative":
        empty = np.flatnonzero(np.isnan(table.values).all(axis=0))
        if empty.size:
            raise InputError(f"{table.path}: column {table.feature_names[empty[0]]!r} has no "
                             f"value; remove it, there is nothing to fill it from")
    if args.classes and args.clusters:
        raise InputError("give --classes or --clusters, not both")
    classes = read_labels(args.classes, table.item_names) if args.classes else None
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", RuntimeWarning)
        result = lacuna.pca(table.values, n_components=args.components,
                            center=not args.no_center, scale=args.scale,
                            missing=args.missing, n_threads=args.threads)
    if caught and result.converged is False:
        _note(args, f"warning: the filled values did not settle within {result.n_iter} "
              "iterations")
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
    if args.completed:
        outputs.table(args.completed, tsv(["name"] + table.feature_names,
                                          ([name] + list(row) for name, row in
                                           zip(table.item_names, result.completed))))
    if args.picture:
        from .pictures import pca_plot
        outputs.picture(args.picture, pca_plot(result, labels=classes,
                                               legend_title="class" if args.classes
                                               else "cluster",
                                               title=os.path.basename(table.path)))
    filled = (f"; {len(missing)} missing values filled in {result.n_iter} iterations"
              if args.missing == "iterative" and missing.size else "")
    _note(args, f"{k} components; the first two explain "
          f"{100 * result.explained_variance_ratio[:2].sum():.1f} % of the variance{filled}")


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
        labels = _check_outputs(args)
        separator_for(args.file, args.sep)
        table = read_table(args.file, args.sep, args.row_names)
        table, dropped = drop_empty(table, args.drop_empty, getattr(args, "log2", False))
        if dropped:
            print(f"{command}: left out, having no value: {' and '.join(dropped)}",
                  file=sys.stderr)
        import lacuna
        outputs = _Outputs(labels)
        args.notes = []
        with _elapsed(command):
            try:
                args.run(args, table, outputs, lacuna)
            except ValueError as exc:
                raise InputError(f"{table.path}: {exc}") from None
        outputs.write()
        for note in args.notes:
            print(note, file=sys.stderr)
    except InputError as exc:
        print(f"{command}: {_one_line(exc)}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        raise
    except _files.OutputError as exc:
        print(f"{command}: {_one_line(exc)}", file=sys.stderr)
        return 1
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
        if sys.stdout is not None:
            sys.stdout.flush()
    except BrokenPipeError:
        # The reader stopped: no message, and the status of a program the
        # pipe's signal ended (nothing else of this call was written).
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        status = 128 + 13
    sys.exit(status)
