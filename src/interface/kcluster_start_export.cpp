// CLibKclusterstart: k-means or k-medians from a chosen start.
#include <optional>

#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "partition/centroid_rule.h"
#include "partition/kcluster_checks.h"

// Clusters in two stages: read_kcluster_request turns the arguments into a request, and
// run_kcluster_request carries it out. The data adjustment sits between them, so it is applied
// only once the request has been accepted. The outcome comes back in *found: the pass count on
// success, otherwise the table's value for the failing status of either stage.
extern "C" LACUNA_API void CLibKclusterstart(int cluster_count, int rows, int columns,
                                             double** data, int** mask, double* weights,
                                             int transpose, int passes, char method,
                                             char metric, char start, int single_moves,
                                             double** centroids,
                                             int** centroid_mask, int* cluster_ids,
                                             AdjustOptions* row_adjust,
                                             AdjustOptions* column_adjust, double* error,
                                             int* found) {
    using namespace lacuna;
    // The entry for success is not handed out: that path stores reached and returns before
    // result_for.
    static constexpr StatusResults<int> results{0, 0, 0, -1};
    guarded_void(
        [&] {
            // A refused code leaves everything as it was.
            const std::optional<CentroidRule> rule = centroid_rule_of(method);
            // CLibKcluster falls back to the mean for such a code; here the call ends with 0 in
            // *found.
            if (!rule) {
                *found = results.unknown_code;
                return;
            }
            KclusterRequest request;
            Status status = read_kcluster_request(
                cluster_count, ItemView(rows, columns, data, mask, transpose), passes, *rule,
                metric, start, single_moves, centroids, centroid_mask, cluster_ids, &request);
            if (status == Status::ok) {
                // Moved ahead of the request, this would alter the data of refused calls.
                adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
                int reached = 0;
                status = run_kcluster_request(request, weights, cluster_ids, error, &reached);
                if (status == Status::ok) {
                    *found = reached;
                    return;
                }
            }
            *found = result_for(status, results);
        },
        [&] { *found = results.out_of_memory; });
}
