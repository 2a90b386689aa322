// CLibGetclustercentroids: mean or median centroids of given clusters.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "frame/scratch.h"
#include "partition/cluster_centroids.h"

// Returns 1 once centroids are written, and 0 for an out-of-range cluster number, an unknown
// method code or a failed scratch allocation. The adjustment call comes before these checks, so a
// 0 from them does not mean that step was skipped.
extern "C" LACUNA_API int CLibGetclustercentroids(
    int cluster_count, int rows, int columns, double** data, int** mask,
    int* cluster_ids, double** centroids, int** centroid_mask, int transpose,
    char method, AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    return lacuna::guarded(0, [&]() -> int {
        lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                            column_adjust);
        // One cluster number is read per item: with 5 rows, 3 columns and a nonzero transpose, the
        // 3 columns are the items and three entries are checked.
        const int item_count = transpose == 0 ? rows : columns;
        // A number outside the clusters would write outside the centroids.
        for (int i = 0; i < item_count; ++i) {
            if (cluster_ids[i] < 0 || cluster_ids[i] >= cluster_count) return 0;
        }
        if (method == 'a') {
            lacuna::cluster_means(cluster_count, rows, columns, data, mask,
                                  cluster_ids, centroids, centroid_mask,
                                  transpose);
            return 1;
        }
        if (method == 'm') {
            // One slot per item is enough, because a median gathers at most one value from each
            // item.
            auto scratch = lacuna::Scratch<double>::allocate_int(item_count);
            if (!scratch) return 0;
            lacuna::cluster_medians(cluster_count, rows, columns, data, mask,
                                    cluster_ids, centroids, centroid_mask,
                                    transpose, scratch.get());
            return 1;
        }
        return 0;
    });
}
