"""lacuna on a Dask cluster: the partitioning analyses over a ``dask.array``
chunked by rows (items), NaN marking a missing value.

Every chunk runs the library's own functions on a worker; the host adds
the chunks' small results in chunk order, so a run is deterministic for a
given chunking and seed.  Any scheduler works: a ``distributed.Client``
(``Client("tcp://scheduler:8786")``, a ``LocalCluster``) once created is
used by default.

Functions
---------
assign, distances_to, total : chunkwise, the same bits as one machine
kmeans : k-means / k-medians (starts k-means||, k-means++ on a sample, or given)
clara : k-medoids for many items
som : Kohonen's batch map
silhouette : the mean silhouette on a sample
client : a Client for 'local:N' or a scheduler address
library_on_workers : which liblacuna each worker loads
"""
from ._chunkwise import assign, distances_to, total
from ._clara import CLARAResult, clara
from ._kmeans import KMeansResult, kmeans
from ._silhouette import silhouette
from ._som import BatchSOMResult, som


def client(where):
    """A ``distributed.Client``: 'local:N' starts a LocalCluster of N worker
    processes with one thread each; anything else is a scheduler address
    such as 'tcp://scheduler:8786'."""
    from distributed import Client, LocalCluster
    if where.startswith("local:"):
        try:
            workers = int(where.split(":", 1)[1])
        except ValueError:
            raise ValueError(f"local:N needs a number of workers, not {where!r}") from None
        if workers < 1:
            raise ValueError(f"local:N needs at least 1 worker, not {workers}")
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               dashboard_address=":0")
        return Client(cluster)
    return Client(where)


def _worker_library():
    import lacuna
    return lacuna.LIBRARY_PATH, lacuna.library_version()


def library_on_workers(client=None):
    """{worker address: (library path, version)} for every worker of
    `client` (default: the current one).  A worker that cannot import
    lacuna raises its ImportError here, naming what it looked at: install
    the package on the workers or set LACUNA_LIBRARY in their environment."""
    if client is None:
        from distributed import get_client
        client = get_client()
    return client.run(_worker_library)


__all__ = ["library_on_workers", "assign", "distances_to", "total", "kmeans", "KMeansResult",
           "clara", "CLARAResult", "som", "BatchSOMResult", "silhouette", "client"]
