// CLibKmedoidsfromdistances: k-medoids on a host's distance matrix, with
// every rule of CLibKmedoids.
#include "interface/export_guard.h"
#include "interface/kmedoid_results.h"
#include "lacuna.h"
#include "partition/kmedoids.h"

// Hands the host's matrix straight to kmedoids, with no adjustment and no measure, and turns the
// status into *found through found_for.
extern "C" LACUNA_API void CLibKmedoidsfromdistances(
    int cluster_count, int item_count, double** distances, int passes,
    int* cluster_ids, int* cluster_numbers, double* error, int* found) {
    using namespace lacuna;
    // The fallback is empty: if it is taken, *found keeps the host's value.
    guarded_void(
        [&] {
            int reached = 0;
            const Status status =
                kmedoids(cluster_count, item_count, distances, passes,
                         cluster_ids, cluster_numbers, error, &reached);
            *found = found_for(status, reached);
        },
        [] {});
}
