// CLibGetclustercentroids: mean or median centroids of given clusters.
#include <optional>

#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "partition/centroid_rule.h"
#include "partition/cluster_centroids.h"

// Adjusts the host's matrix in place, turns the method code into a centroid rule and has
// cluster_centroids fill the centroid tables. All failures return 0, so the host cannot tell an
// unknown method from exhausted memory.
extern "C" LACUNA_API int CLibGetclustercentroids(
    int cluster_count, int rows, int columns, double** data, int** mask,
    int* cluster_ids, double** centroids, int** centroid_mask, int transpose,
    char method, AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, 0};
    return guarded(results.out_of_memory, [&] {
        // The data is adjusted whatever the method.
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        // Looked up after the adjustment, so an unknown code returns with the data already changed
        // but the centroid tables untouched.
        const std::optional<CentroidRule> rule = centroid_rule_of(method);
        if (!rule) return results.unknown_code;
        return result_for(
            cluster_centroids(cluster_count, rows, columns, data, mask,
                              cluster_ids, centroids, centroid_mask,
                              transpose, *rule),
            results);
    });
}
