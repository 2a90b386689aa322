// Export: adjusts the data, then reports whether the distance matrix of its
// items could be built.  The matrix itself is released before returning.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "numeric/distance_matrix.h"

extern "C" LACUNA_API int CLibDistancematrix(int rows, int columns,
                                             double** data, int** mask,
                                             double* weights, char metric,
                                             int transpose,
                                             AdjustOptions* row_adjust,
                                             AdjustOptions* column_adjust) {
    return lacuna::guarded(0, [&]() -> int {
        lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                            column_adjust);
        const lacuna::DistanceMatrix distances = lacuna::build_distance_matrix(
            rows, columns, data, mask, weights, metric, transpose);
        return distances ? 1 : 0;
    });
}
