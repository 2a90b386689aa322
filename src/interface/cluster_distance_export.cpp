// CLibClusterdistance: distance between two groups of items of the
// adjusted data.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "partition/cluster_distance.h"

// Adjusts the host's matrix in place, translates the metric and method codes and asks
// cluster_distance for one number. Distance and failure share the return value: on ok the distance
// itself comes back, otherwise one of the negative codes. The 0.0 entry is therefore never
// returned for ok, and an exception yields the out-of-memory code.
extern "C" LACUNA_API double CLibClusterdistance(
    int rows, int columns, double** data, int** mask, double* weights,
    int size1, int size2, int* items1, int* items2, char metric, char method,
    int transpose, AdjustOptions* row_adjust, AdjustOptions* column_adjust) {
    using namespace lacuna;
    // The results that are not distances.
    static constexpr StatusResults<double> results{0.0, -1.0, -2.0, -3.0};
    return guarded(results.out_of_memory, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        double distance = 0.0;
        const Status status =
            cluster_distance(rows, columns, data, mask, weights, size1, size2,
                             items1, items2, original_measure_code(metric),
                             group_distance_of(method), transpose, &distance);
        return status == Status::ok ? distance : result_for(status, results);
    });
}
