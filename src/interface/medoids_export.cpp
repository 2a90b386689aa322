// CLibGetclustermedoids: medoids of given clusters from a host's distance
// matrix.  The only partitioning export without a data matrix, so it does
// no data adjustment.
#include "lacuna.h"

#include "interface/export_guard.h"
#include "partition/cluster_medoids.h"

extern "C" LACUNA_API void CLibGetclustermedoids(int cluster_count,
                                                 int item_count,
                                                 double** distances,
                                                 int* cluster_ids,
                                                 int* medoids,
                                                 double* medoid_errors) {
    lacuna::guarded_void(
        [&] {
            lacuna::cluster_medoids(cluster_count, item_count, distances,
                                    cluster_ids, medoids, medoid_errors);
        },
        [] {});
}
