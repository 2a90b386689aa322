// The ragged lower triangle of all pairwise distances: one allocation for
// the row pointers and one per row, all or nothing.
#include "numeric/distance_matrix.h"

#include <cmath>

#include "numeric/panel_sweep.h"

namespace lacuna {

DistanceMatrix DistanceMatrix::allocate(int item_count) {
    DistanceMatrix matrix;
    matrix.rows_ = RowMatrix::lower_triangle(item_count);
    return matrix;
}

DistanceMatrix build_distance_matrix(const ItemView& items,
                                     const DistanceMeasure& measure) {
    const int item_count = items.item_count();
    DistanceMatrix matrix = DistanceMatrix::allocate(item_count);
    if (!matrix) return matrix;
    fill_distance_matrix(items, measure, matrix.rows());
    return matrix;
}

void fill_distance_matrix(const ItemView& items,
                          const DistanceMeasure& measure,
                          double* const* triangle) {
    // The later item is the first argument: the correlation measures are not
    // bit-for-bit symmetric in their two items.
    const int item_count = items.item_count();
    if (measure.path() == ManyPath::sweep) {
        // All items packed once; without the memory for that, the sweep.
        PanelSweep panels(measure.kind(), measure.weights(),
                          items.feature_count(), item_count);
        if (panels.ok()) {
            panels.pack(items, item_count);
            const LaneSet lanes = active_lane_set();
            for (int i = 1; i < item_count; ++i) {
                double* const row = triangle[i];
                panels.distances(items, i, i, row, lanes);
                for (int j = 0; j < i; ++j) {
                    if (std::isnan(row[j])) row[j] = measure(items, i, items, j);
                }
            }
            return;
        }
    }
    for (int i = 1; i < item_count; ++i) {
        measure.distances_to_many(items, i, items, i, triangle[i]);
    }
}

DistanceMatrix build_distance_matrix(int rows, int columns,
                                     const double* const* data,
                                     const int* const* mask,
                                     const double* weights, char metric,
                                     int transpose) {
    const ItemView items(rows, columns, data, mask, transpose);
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  items.item_count() - 1);
    if (!measure.ok()) return DistanceMatrix();
    return build_distance_matrix(items, measure);
}

Status write_distance_matrix(int rows, int columns, const double* const* data,
                             const int* const* mask, const double* weights,
                             char metric, int transpose,
                             double* const* triangle) {
    const ItemView items(rows, columns, data, mask, transpose);
    if (items.item_count() < 2) return Status::bad_input;
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  items.item_count() - 1);
    if (!measure.ok()) return Status::out_of_memory;
    fill_distance_matrix(items, measure, triangle);
    return Status::ok;
}

}  // namespace lacuna
