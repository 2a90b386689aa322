// Ragged lower triangle of the distances between all items: row i
// (1 <= i < N) holds the i distances between item i and items 0 .. i-1;
// row 0 is null.  Owned; released on destruction.
#pragma once

#include <cstddef>

namespace lacuna {

class DistanceMatrix {
public:
    DistanceMatrix() = default;
    DistanceMatrix(const DistanceMatrix&) = delete;
    DistanceMatrix& operator=(const DistanceMatrix&) = delete;
    DistanceMatrix(DistanceMatrix&& other) noexcept;
    DistanceMatrix& operator=(DistanceMatrix&& other) noexcept;
    ~DistanceMatrix();

    // Rows for `item_count` items, uninitialised; empty on failure or for
    // fewer than two items.
    static DistanceMatrix allocate(int item_count);

    explicit operator bool() const { return rows_ != nullptr; }
    int item_count() const { return item_count_; }
    double** rows() const { return rows_; }
    double* operator[](std::size_t i) const { return rows_[i]; }
    // Distance between two different items, in either order.
    double at(int a, int b) const {
        return a > b ? rows_[a][b] : rows_[b][a];
    }

private:
    void reset();
    double** rows_ = nullptr;
    int item_count_ = 0;
};

// Distance matrix of the items of `data` under `metric`; the later item is
// always the first argument of the measure.  Empty for fewer than two items
// or when memory ran out.
DistanceMatrix build_distance_matrix(int rows, int columns,
                                     const double* const* data,
                                     const int* const* mask,
                                     const double* weights, char metric,
                                     int transpose);

// The same distances written into `triangle`, a ragged lower triangle of
// item_count rows that the caller allocated (row i holds i doubles, row 0
// is not touched).  Needs at least two items.  Its only scratch, the sweep,
// is taken before the first entry is written; without it the distances are
// computed pair by pair, with the same bits.
void fill_distance_matrix(int rows, int columns, const double* const* data,
                          const int* const* mask, const double* weights,
                          char metric, int transpose,
                          double* const* triangle);

}  // namespace lacuna
