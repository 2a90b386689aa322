// CLibKmedoids: k-medoids clustering on the distance matrix of the adjusted
// data, built once per call.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "numeric/distance_matrix.h"
#include "partition/kmedoids.h"

// Adjusts the data first, then builds the distance matrix, then clusters from that matrix alone,
// so the order of the steps decides what is clustered. The item count is taken from the matrix,
// which is built with transpose, and not from rows or columns.
extern "C" LACUNA_API int CLibKmedoids(int cluster_count, int rows,
                                       int columns, double** data,
                                       int** mask, double* weights,
                                       int transpose, int passes,
                                       char metric, int* cluster_ids,
                                       int* cluster_numbers,
                                       AdjustOptions* row_adjust,
                                       AdjustOptions* column_adjust,
                                       double* error, int* found) {
    return lacuna::guarded(0, [&]() -> int {
        lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                            column_adjust);
        // Lives until the lambda returns, so the row pointers given to kmedoids outlast its run.
        const lacuna::DistanceMatrix distances = lacuna::build_distance_matrix(
            rows, columns, data, mask, weights, metric, transpose);
        // cluster_ids, cluster_numbers, error and found have not been written at this point.
        if (!distances) return 0;
        lacuna::kmedoids(cluster_count, distances.item_count(),
                         distances.rows(), passes, cluster_ids,
                         cluster_numbers, error, found);
        return 1;
    });
}
