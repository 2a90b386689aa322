// CLibDistancematrix: whether the distance matrix of the adjusted items
// can be built.  The matrix itself is released before returning.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "numeric/distance_matrix.h"

extern "C" LACUNA_API int CLibDistancematrix(int rows, int columns,
                                             double** data, int** mask,
                                             double* weights, char metric,
                                             int transpose,
                                             AdjustOptions* row_adjust,
                                             AdjustOptions* column_adjust) {
    using namespace lacuna;
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        // Empty for fewer than two items or when memory ran out.
        const DistanceMatrix distances = build_distance_matrix(
            rows, columns, data, mask, weights, original_measure_code(metric),
            transpose);
        return distances ? 1 : 0;
    });
}
