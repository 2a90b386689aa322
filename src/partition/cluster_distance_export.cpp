// CLibClusterdistance: distance between two groups of items of the
// adjusted data.
#include "lacuna.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "partition/cluster_distance.h"

extern "C" LACUNA_API double CLibClusterdistance(
    int rows, int columns, double** data, int** mask, double* weights,
    int size1, int size2, int* items1, int* items2, char metric, char method,
    int transpose, AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    // -3.0: the result for scratch memory that could not be had.
    return lacuna::guarded(-3.0, [&]() -> double {
        lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                            column_adjust);
        return lacuna::cluster_distance(rows, columns, data, mask, weights,
                                        size1, size2, items1, items2, metric,
                                        method, transpose);
    });
}
