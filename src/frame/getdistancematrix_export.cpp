// CLibGetdistancematrix: the distance matrix of the adjusted items, written
// straight into the host's ragged lower triangle.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "numeric/distance_matrix.h"

extern "C" LACUNA_API int CLibGetdistancematrix(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, double** distances) {
    using namespace lacuna;
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        const int item_count = transpose == 0 ? rows : columns;
        if (item_count < 2) return 0;
        fill_distance_matrix(rows, columns, data, mask, weights, metric,
                             transpose, distances);
        return 1;
    });
}
