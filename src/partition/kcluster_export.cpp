// CLibKcluster: k-means or k-medians clustering of the adjusted data.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "partition/kcluster.h"

// Adjusts the caller's matrix, then clusters it, with both steps inside one guard so that a
// failure in either is reported through found.
extern "C" LACUNA_API void CLibKcluster(int cluster_count, int rows,
                                        int columns, double** data,
                                        int** mask, double* weights,
                                        int transpose, int passes,
                                        char method, char metric,
                                        int* cluster_ids,
                                        AdjustOptions* row_adjust,
                                        AdjustOptions* column_adjust,
                                        double* error, int* found) {
    // The fallback writes only found: -1 cannot be mistaken for a pass count, which starts at 1.
    lacuna::guarded_void(
        [&] {
            // Must come first, since the clustering reads the same data and mask arrays.
            lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                                column_adjust);
            // With passes 0, cluster_ids must already hold the start; path stays at its default,
            // the sweep.
            lacuna::kcluster(cluster_count, rows, columns, data, mask,
                             weights, transpose, passes, method, metric,
                             cluster_ids, error, found);
        },
        [&] { *found = -1; });
}
