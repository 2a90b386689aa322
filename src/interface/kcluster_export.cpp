// CLibKcluster: k-means or k-medians clustering of the adjusted data.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/measure_codes.h"
#include "partition/centroid_rule.h"
#include "partition/kcluster.h"

// Passes the caller's data through the adjustment, clusters it around means or medians, and
// reports only through the output pointers. The method code becomes a centroid rule with the mean
// as fallback, and the metric code goes through original_measure_code, so this function refuses
// neither. On success *found takes the pass count kcluster left in reached, otherwise the results
// entry for the status.
extern "C" LACUNA_API void CLibKcluster(int cluster_count, int rows,
                                        int columns, double** data,
                                        int** mask, double* weights,
                                        int transpose, int passes,
                                        char method, char metric,
                                        int* cluster_ids,
                                        AdjustOptions* row_adjust,
                                        AdjustOptions* column_adjust,
                                        double* error, int* found) {
    using namespace lacuna;
    // The outcome travels in *found: the passes that reached the result.
    static constexpr StatusResults<int> results{0, 0, 0, -1};
    guarded_void(
        [&] {
            // Runs before kcluster has looked at any argument, so a call that kcluster then
            // refuses has already had its data adjusted.
            adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
            // Every code but the median's is the mean.
            const CentroidRule rule = centroid_rule_of(method).value_or(CentroidRule::mean);
            int reached = 0;
            const Status status =
                kcluster(cluster_count, rows, columns, data, mask, weights,
                         transpose, passes, rule, original_measure_code(metric),
                         cluster_ids, error, &reached);
            *found = status == Status::ok ? reached : result_for(status, results);
        },
        [&] { *found = results.out_of_memory; });
}
