// CLibCalculate_weights: one weight per item of the adjusted data, written
// over the feature weights.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "numeric/weights.h"

// Adjusts the data, then replaces the contents of weights: feature weights go in, item weights
// come out. The array needs room for the larger of the two counts, so 3 features and 5 items take
// 5 entries.
extern "C" LACUNA_API int CLibCalculate_weights(
    int rows, int columns, double** data, int** mask, double* weights,
    int transpose, char metric, double cutoff, double exponent,
    AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    using namespace lacuna;
    // Each failure gives 0, running out of memory included.
    static constexpr StatusResults<int> results{1, 0, 0, 0};
    return guarded(results.out_of_memory, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        return result_for(
            replace_by_item_weights(rows, columns, data, mask, weights,
                                    transpose, original_measure_code(metric),
                                    cutoff, exponent),
            results);
    });
}
