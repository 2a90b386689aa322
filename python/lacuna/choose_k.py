"""``lacuna choose-k``: the validity indices of k = 2 .. K clusters, to
help choose the number of clusters."""
import os

import numpy as np

from ._table import InputError, tsv
from .validity import _EUCLIDEAN, _metric_code

METHODS = ("kmeans", "kmedoids", "tree")


def add_parser(commands, common, positive, seed):
    """The subcommand, with the options every command shares (`common`)."""
    sub = commands.add_parser(
        "choose-k", help="validity indices for k = 2 .. K clusters",
        description="Clusters the items into k = 2 .. K clusters (k-means, k-medoids or "
        "cuts of one tree) under --metric and writes, for each k, the mean silhouette "
        "width (under --silhouette-metric; higher is better), the Calinski-Harabasz "
        "index (higher is better) "
        "and the Davies-Bouldin index (lower is better), both Euclidean on the "
        "(adjusted) data. The best k by the silhouette is reported on stderr.")
    common(sub, peer_metrics=True)
    sub.add_argument("--method", default="kmeans", choices=METHODS,
                     help="how each k is clustered (default kmeans)")
    sub.add_argument("-K", "--max-clusters", type=positive, default=10, metavar="K",
                     help="the largest k tried (default 10, at most the items - 1)")
    sub.add_argument("--passes", type=positive, default=10,
                     help="random starts of k-means and k-medoids (10)")
    sub.add_argument("--linkage", default="average",
                     help="linkage of --method tree: single, complete, average, centroid "
                     "(default average)")
    sub.add_argument("--silhouette-metric", default=_EUCLIDEAN,
                     help="distance measure of the silhouette widths (default euclidean, "
                     "scikit-learn's and R cluster's choice)")
    seed(sub)
    sub.add_argument("--picture", metavar="FILE",
                     help="draw the three indices against k into FILE.png or FILE.svg")
    sub.add_argument("--silhouette-picture", metavar="FILE",
                     help="draw the silhouette plot of the best k into FILE.png or FILE.svg")
    sub.set_defaults(run=run)
    return sub


def run(args, table, outputs, lacuna):
    from . import _codes
    columns = getattr(args, "columns", False)
    names = table.feature_names if columns else table.item_names
    n = len(names)
    if n < 3:
        raise InputError(f"{table.path}: choosing k needs at least 3 items; there are {n}")
    top = min(args.max_clusters, n - 1)
    if top < 2:
        raise InputError(f"-K {args.max_clusters}: k runs from 2, so K must be at least 2")
    try:
        linkage = _codes.code(args.linkage, _codes.TREE_METHODS, "linkage method")
    except ValueError as exc:
        raise InputError(f"--linkage {args.linkage}: {exc}") from None
    try:
        judge = _metric_code(args.silhouette_metric)
    except ValueError as exc:
        raise InputError(f"--silhouette-metric {args.silhouette_metric}: {exc}") from None
    shown = lacuna.adjust(table.values, log2=args.log2, center_rows=args.center_rows,
                          center_columns=args.center_columns,
                          normalize_rows=args.normalize_rows,
                          normalize_columns=args.normalize_columns)
    axis = 1 if columns else 0
    options = dict(metric=args.metric, axis=axis, n_threads=args.threads)
    tree = None
    if args.method == "tree":
        tree = lacuna.tree(shown, method=linkage, **options)
    rows, partitions = [], {}
    for k in range(2, top + 1):
        if args.method == "kmeans":
            labels = lacuna.kcluster(shown, k, passes=args.passes, random_state=args.seed,
                                     **options).labels
        elif args.method == "kmedoids":
            labels = lacuna.kmedoids(shown, k, passes=args.passes, random_state=args.seed,
                                     **options).labels
        else:
            labels = tree.cut(k)
        labels = np.asarray(labels)
        if np.unique(labels).size < 2:
            continue
        width = lacuna.silhouette(shown, labels, **dict(options, metric=judge))
        rows.append([k, width.mean, lacuna.calinski_harabasz(shown, labels, axis=axis),
                     lacuna.davies_bouldin(shown, labels, axis=axis)])
        partitions[k] = (labels, width)
    if not rows:
        raise InputError(f"{table.path}: no k in 2 .. {top} gave two clusters")
    outputs.table(args.out, tsv(["k", "silhouette", "calinski_harabasz", "davies_bouldin"],
                                rows))
    table_of = np.array(rows, dtype=float)
    best = int(table_of[np.nanargmax(table_of[:, 1]), 0])
    source = os.path.basename(table.path)
    how = {"kmeans": "k-means", "kmedoids": "k-medoids",
           "tree": f"{_codes.name(linkage, _codes.TREE_METHODS)} linkage"}[args.method]
    measure = _codes.name(judge, _codes.METRICS) if judge in _codes.METRICS else {
        "E": "euclidean", "q": "sqeuclidean", "B": "cityblock"}[judge]
    if args.picture:
        from .pictures import index_curves
        outputs.picture(args.picture, index_curves(
            table_of[:, 0].astype(int), table_of[:, 1], table_of[:, 2], table_of[:, 3],
            title=f"{source}: {how}, silhouette under {measure}"))
    if args.silhouette_picture:
        from .pictures import silhouette_plot
        labels, width = partitions[best]
        outputs.picture(args.silhouette_picture, silhouette_plot(
            width, labels, names=list(names),
            title=f"{source}: {how}, k = {best}, {measure}"))
    args.notes.append(f"lacuna choose-k: best k by the mean silhouette width: {best} "
                      f"({table_of[table_of[:, 0] == best, 1][0]:.3f}), of k = 2 .. {top}")


# Every analysis it runs takes the peers' measures.
run.takes_peer_metrics = True
