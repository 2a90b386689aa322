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
        const ItemView items(rows, columns, data, mask, transpose);
        if (items.item_count() < 2) return 0;
        // All scratch before the first entry is written.
        const DistanceMeasure measure(metric, weights, items.feature_count(),
                                      items.item_count() - 1);
        if (!measure.ok()) return 0;
        fill_distance_matrix(items, measure, distances);
        return 1;
    });
}
