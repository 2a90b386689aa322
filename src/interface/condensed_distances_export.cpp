// CLibGetcondenseddistances: the distances of the adjusted items in scipy's
// condensed order, for every measure code of the 1.2 exports.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/condensed_distances.h"
#include "numeric/measure_codes.h"

extern "C" LACUNA_API int CLibGetcondenseddistances(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, double* distances) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        // No routine for an unknown code: refused before anything is adjusted.
        if (!is_measure_code(metric)) return results.unknown_code;
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        return result_for(write_condensed_distances(rows, columns, data, mask, weights,
                                                    metric, transpose, distances),
                          results);
    });
}
