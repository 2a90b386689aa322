// CLibKmedoids: k-medoids clustering on the distance matrix of the adjusted
// data, built once per call.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "interface/kmedoid_results.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "numeric/distance_matrix.h"
#include "partition/kmedoids.h"

// Adjusts the data, builds one distance matrix from it and runs kmedoids on that matrix. Two
// results go back: the return value tells whether there was a matrix to work on, and *found tells
// what the clustering made of it. A return of 1 can therefore come with 0 or -1 in *found.
extern "C" LACUNA_API int CLibKmedoids(int cluster_count, int rows,
                                       int columns, double** data,
                                       int** mask, double* weights,
                                       int transpose, int passes,
                                       char metric, int* cluster_ids,
                                       int* cluster_numbers,
                                       AdjustOptions* row_adjust,
                                       AdjustOptions* column_adjust,
                                       double* error, int* found) {
    using namespace lacuna;
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        // 0: no matrix (fewer than two items, or memory ran out).
        const DistanceMatrix distances = build_distance_matrix(
            rows, columns, data, mask, weights, original_measure_code(metric),
            transpose);
        // *found is not written on this path, so a host has to look at the return value first.
        if (!distances) return 0;
        int reached = 0;
        // The item count comes from the matrix, which was built with transpose already taken into
        // account.
        const Status status =
            kmedoids(cluster_count, distances.item_count(), distances.rows(),
                     passes, cluster_ids, cluster_numbers, error, &reached);
        *found = found_for(status, reached);
        return 1;
    });
}
