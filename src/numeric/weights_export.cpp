// The exported weight calculation: adjust the host's data, then overwrite
// the feature weights with one weight per item.
#include <cstring>

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "lacuna.h"
#include "numeric/weights.h"

extern "C" LACUNA_API int CLibCalculate_weights(
    int rows, int columns, double** data, int** mask, double* weights,
    int transpose, char metric, double cutoff, double exponent,
    AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    return lacuna::guarded(0, [&] {
        lacuna::adjust_data(data, mask, rows, columns, row_adjust,
                            column_adjust);
        // Every distance is measured before the first weight is written, so
        // overwriting the feature weights cannot affect one.
        lacuna::Scratch<double> item_weights = lacuna::compute_weights(
            rows, columns, data, mask, weights, transpose, metric, cutoff,
            exponent);
        if (!item_weights) return 0;
        if (item_weights.size() > 0) {
            std::memcpy(weights, item_weights.get(),
                        item_weights.size() * sizeof(double));
        }
        return 1;
    });
}
