// CLibKmedoidsfromdistances: k-medoids on a host's distance matrix, with
// every rule of CLibKmedoids.
#include "lacuna.h"

#include "frame/export_guard.h"
#include "partition/kmedoids.h"

extern "C" LACUNA_API void CLibKmedoidsfromdistances(
    int cluster_count, int item_count, double** distances, int passes,
    int* cluster_ids, int* cluster_numbers, double* error, int* found) {
    lacuna::guarded_void(
        [&] {
            // CLibKmedoids builds no matrix for fewer than two items and
            // clusters nothing; here that refusal is reported in *found.
            if (item_count < 2) {
                *found = 0;
                return;
            }
            lacuna::kmedoids(cluster_count, item_count, distances, passes,
                             cluster_ids, cluster_numbers, error, found);
        },
        [] {});
}
