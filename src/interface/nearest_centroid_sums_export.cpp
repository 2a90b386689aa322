// CLibNearestcentroidsums: each item's nearest centroid and its distance,
// with the per-cluster sums, present counts and member counts.
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "partition/centroid_assignment.h"
#include "partition/centroid_sums.h"

// Wraps the data and the given centroids in item views, bundles the three sum and count tables,
// and lets nearest_centroid_sums do the work in one call. No data adjustment takes place here, and
// the metric code is passed on unchecked, so a refusal comes back as its status.
extern "C" LACUNA_API int CLibNearestcentroidsums(
    int rows, int columns, double** data, int** mask, double* weights, int transpose,
    char metric, int cluster_count, double** centroids, int** centroid_mask,
    const int* current_ids, int* cluster_ids, double* distances, double** sums,
    int** present_counts, int* member_counts) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        const ItemView items(rows, columns, data, mask, transpose);
        const ItemView given = centroid_view(items, cluster_count, centroids, centroid_mask);
        // Carries the host's own tables; nothing is copied back after the call.
        const ClusterSumsOut out{sums, present_counts, member_counts};
        return result_for(nearest_centroid_sums(items, given, cluster_count, metric, weights,
                                                current_ids, cluster_ids, distances, out),
                          results);
    });
}
