// The ragged lower triangle of all pairwise distances: one allocation for
// the row pointers and one per row, all or nothing.
#include "numeric/distance_matrix.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "frame/scratch.h"
#include "numeric/distance.h"
#include "numeric/distances_to_many.h"

namespace lacuna {

DistanceMatrix::DistanceMatrix(DistanceMatrix&& other) noexcept
    : rows_(std::exchange(other.rows_, nullptr)),
      item_count_(std::exchange(other.item_count_, 0)) {}

DistanceMatrix& DistanceMatrix::operator=(DistanceMatrix&& other) noexcept {
    if (this != &other) {
        reset();
        rows_ = std::exchange(other.rows_, nullptr);
        item_count_ = std::exchange(other.item_count_, 0);
    }
    return *this;
}

DistanceMatrix::~DistanceMatrix() { reset(); }

void DistanceMatrix::reset() {
    if (rows_ != nullptr) {
        for (int i = 1; i < item_count_; ++i) std::free(rows_[i]);
        std::free(rows_);
    }
    rows_ = nullptr;
    item_count_ = 0;
}

DistanceMatrix DistanceMatrix::allocate(int item_count) {
    DistanceMatrix matrix;
    if (item_count < 2) return matrix;
    const auto count = static_cast<std::size_t>(item_count);
    std::size_t pointer_bytes = 0;
    if (!checked_bytes(count, sizeof(double*), pointer_bytes)) return matrix;
    auto* rows = static_cast<double**>(std::malloc(pointer_bytes));
    if (rows == nullptr) return matrix;
    rows[0] = nullptr;
    for (std::size_t i = 1; i < count; ++i) {
        rows[i] = static_cast<double*>(std::malloc(i * sizeof(double)));
        if (rows[i] == nullptr) {
            for (std::size_t done = 1; done < i; ++done) std::free(rows[done]);
            std::free(rows);
            return matrix;
        }
    }
    matrix.rows_ = rows;
    matrix.item_count_ = item_count;
    return matrix;
}

DistanceMatrix build_distance_matrix(int rows, int columns,
                                     const double* const* data,
                                     const int* const* mask,
                                     const double* weights, char metric,
                                     int transpose) {
    const int item_count = transpose == 0 ? rows : columns;
    DistanceMatrix matrix = DistanceMatrix::allocate(item_count);
    if (!matrix) return matrix;
    fill_distance_matrix(rows, columns, data, mask, weights, metric, transpose,
                         matrix.rows());
    return matrix;
}

void fill_distance_matrix(int rows, int columns, const double* const* data,
                          const int* const* mask, const double* weights,
                          char metric, int transpose,
                          double* const* triangle) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    const DistanceFunction measure = select_metric(metric);
    // The later item is the first argument: the correlation measures are not
    // bit-for-bit symmetric in their two items.  Where the measure allows,
    // a row is swept in one go; a NaN there is recomputed by the measure,
    // whose operand order decides which NaN comes out.  Without memory for
    // the sweep, pair by pair.
    const DistancesToMany sweep(metric, item_count - 1);
    for (int i = 1; i < item_count; ++i) {
        double* row = triangle[i];
        if (sweep.ok()) {
            sweep.compute(feature_count, data, data, mask, mask, weights, i, i,
                          transpose, row);
        }
        for (int j = 0; j < i; ++j) {
            if (!sweep.ok() || std::isnan(row[j])) {
                row[j] = measure(feature_count, data, data, mask, mask,
                                 weights, i, j, transpose);
            }
        }
    }
}

}  // namespace lacuna
