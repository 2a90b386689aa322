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
                               dashboard_address=None)
        return Client(cluster)
    return Client(where)


__all__ = ["assign", "distances_to", "total", "kmeans", "KMeansResult", "clara",
           "CLARAResult", "som", "BatchSOMResult", "silhouette", "client"]
