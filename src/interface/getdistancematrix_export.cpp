// CLibGetdistancematrix: the distance matrix of the adjusted items, written
// straight into the host's ragged lower triangle.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "numeric/distance_matrix.h"

// Adjusts the host's data in place, then lets write_distance_matrix fill the host's triangle
// directly, without a matrix of its own to copy from. The metric code is translated but not
// checked here, so the adjustment happens whatever the code. Every failure returns 0, exceptions
// included.
extern "C" LACUNA_API int CLibGetdistancematrix(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, double** distances) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, 0};
    return guarded(results.out_of_memory, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        return result_for(
            write_distance_matrix(rows, columns, data, mask, weights,
                                  original_measure_code(metric), transpose,
                                  distances),
            results);
    });
}
