// Ragged lower triangle of the distances between all items: row i
// (1 <= i < N) holds the i distances between item i and items 0 .. i-1;
// row 0 is null.  Owned; released on destruction.
#pragma once

#include <cstddef>

#include "runtime/status.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/row_matrix.h"

namespace lacuna {

class DistanceMatrix {
public:
    DistanceMatrix() = default;

    // Rows for `item_count` items, uninitialised; empty on failure or for
    // fewer than two items.
    static DistanceMatrix allocate(int item_count);

    explicit operator bool() const { return static_cast<bool>(rows_); }
    int item_count() const { return rows_.row_count(); }
    double** rows() const { return rows_.values(); }
    double* operator[](std::size_t i) const { return rows_[i]; }
    // Distance between two different items, in either order.
    double at(int a, int b) const {
        return a > b ? rows_[a][b] : rows_[b][a];
    }

private:
    RowMatrix rows_;
};

// Distance matrix of the items under `measure` (swept when it was built
// with a sweep width of at least item_count - 1); the later item is always
// the first argument.  Empty for fewer than two items or when memory ran
// out.
DistanceMatrix build_distance_matrix(const ItemView& items,
                                     const DistanceMeasure& measure);

// The same for a metric code, with a measure of its own.
DistanceMatrix build_distance_matrix(int rows, int columns,
                                     const double* const* data,
                                     const int* const* mask,
                                     const double* weights, char metric,
                                     int transpose);

// The same distances written into `triangle`, a ragged lower triangle of
// item_count rows that the caller allocated (row i holds i doubles, row 0
// is not touched).  Needs no memory beyond the measure's own.
void fill_distance_matrix(const ItemView& items,
                          const DistanceMeasure& measure,
                          double* const* triangle);

// The distance matrix of the items under `metric`, written into the host's
// ragged lower triangle.  bad_input for fewer than two items, out_of_memory
// when the measure's scratch could not be had; in both cases nothing is
// written.
Status write_distance_matrix(int rows, int columns, const double* const* data,
                             const int* const* mask, const double* weights,
                             char metric, int transpose,
                             double* const* triangle);

}  // namespace lacuna
