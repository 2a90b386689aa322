// CLibPam: k-medoids by PAM on the distance matrix of the adjusted data.
#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "numeric/distance_matrix.h"
#include "numeric/item_view.h"
#include "numeric/measure_codes.h"
#include "partition/pam.h"

namespace {
// Used for each return of the export: 1 for success, 0 for refused input, -1 when memory ran out.
constexpr lacuna::StatusResults<int> pam_results{1, 0, 0, -1};
}

// Works in a fixed order: check the metric code, check the remaining arguments through
// pam_arguments, adjust the data, build the matrix, run pam. Both checks come ahead of the
// adjustment because that step changes the host's data.
extern "C" LACUNA_API int CLibPam(int cluster_count, int rows, int columns,
                                  double** data, int** mask, double* weights,
                                  int transpose, char metric, char start,
                                  int passes, AdjustOptions* row_adjust,
                                  AdjustOptions* column_adjust, int* medoids,
                                  int* cluster_ids, double* error, int* found) {
    using namespace lacuna;
    return guarded(pam_results.out_of_memory, [&] {
        // Refused input leaves even the data as it was.
        if (!is_measure_code(metric)) return result_for(Status::unknown_code, pam_results);
        const ItemView items(rows, columns, data, mask, transpose);
        // The count is taken from the view, since transpose decides whether rows or columns are
        // the items.
        const Status checked =
            pam_arguments(cluster_count, items.item_count(), start, passes);
        if (checked != Status::ok) return result_for(checked, pam_results);
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        // The metric can go in as it is because it was checked above; CLibKmedoids has no such
        // check and converts its code first.
        const DistanceMatrix distances = build_distance_matrix(
            rows, columns, data, mask, weights, metric, transpose);
        if (!distances) return pam_results.out_of_memory;
        return result_for(pam(cluster_count, distances.item_count(), distances.rows(), start,
                              passes, medoids, cluster_ids, error, found),
                          pam_results);
    });
}
