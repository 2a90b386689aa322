"""`lacuna kmeans --dask`: the command's k-means on a Dask cluster."""
import contextlib
import sys

from ._table import InputError, tsv


def run_kcluster(args, table, outputs, lacuna, names, options):
    """Cluster on the cluster that --dask names; returns the labels and a note."""
    try:
        import dask.array as da
        import lacuna.dask as ld
    except ImportError as exc:
        raise InputError(f"--dask needs dask and distributed ({exc}); Debian: "
                         "python3-dask python3-distributed") from None
    values = lacuna.adjust(table.values, log2=options["log2"],
                           center_rows=options["center_rows"],
                           center_columns=options["center_columns"],
                           normalize_rows=options["normalize_rows"],
                           normalize_columns=options["normalize_columns"])
    if options["axis"] == 1:
        values = values.T.copy()
    try:
        client = ld.client(args.dask)
    except ValueError as exc:
        raise InputError(f"--dask {args.dask}: {exc}") from None
    except OSError as exc:
        raise InputError(f"--dask {args.dask}: cannot reach the scheduler ({exc})") from None
    try:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        rows = max(1, -(-values.shape[0] // (4 * workers)))
        data = da.from_array(values, chunks=(rows, -1))
        # The bars go to stderr: stdout may carry the table.
        with contextlib.redirect_stdout(sys.stderr):
            result = ld.kmeans(data, args.clusters, method=args.method, metric=args.metric,
                               random_state=args.seed, progress=True)
            labels = result.labels.compute()
    finally:
        client.close()
        if args.dask.startswith("local:"):
            client.cluster.close()
    outputs.table(args.out, tsv(["name", "cluster"], zip(names, labels)))
    if args.centroids:
        features = table.item_names if options["axis"] else table.feature_names
        outputs.table(args.centroids, tsv(["cluster"] + list(features),
                                          ([c] + list(row) for c, row in
                                           enumerate(result.centroids))))
    return labels, (f"{args.clusters} clusters of {len(names)} items on Dask ({args.dask}), "
                    f"total {result.total:.6g} after {result.steps} steps")
