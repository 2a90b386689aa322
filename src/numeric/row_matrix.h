// An owned matrix in the host's layout: an array of row pointers, every row
// its own allocation, with an optional mask of ints of the same shape.
// Either rectangular (centroids, profiles, map cells) or the ragged lower
// triangle of a distance matrix (row i holds i entries, row 0 is null).
// Allocated all or nothing: a failed request leaves an empty owner and
// nothing held.
#pragma once

#include <cstddef>

namespace lacuna {

class RowMatrix {
public:
    RowMatrix() = default;
    RowMatrix(const RowMatrix&) = delete;
    RowMatrix& operator=(const RowMatrix&) = delete;
    RowMatrix(RowMatrix&& other) noexcept;
    RowMatrix& operator=(RowMatrix&& other) noexcept;
    ~RowMatrix() { release(); }

    // rows x columns doubles, uninitialised, and as many ints when
    // `with_mask`.  An empty shape still owns (non-null) arrays; a negative
    // size fails.
    static RowMatrix rectangle(int rows, int columns, bool with_mask);
    // Rows 1 .. row_count-1 of 1 .. row_count-1 doubles; no mask.  Empty
    // for fewer than two rows.
    static RowMatrix lower_triangle(int row_count);

    explicit operator bool() const { return values_ != nullptr; }
    int row_count() const { return row_count_; }
    double** values() const { return values_; }
    int** mask() const { return mask_; }  // null without a mask
    double* operator[](std::size_t r) const { return values_[r]; }

    // Exchanges two rows (and their mask rows) by their pointers.
    void swap_rows(int a, int b);

private:
    static RowMatrix allocate(int row_count, int columns, bool triangle,
                              bool with_mask);
    void release();

    double** values_ = nullptr;
    int** mask_ = nullptr;
    int row_count_ = 0;
};

}  // namespace lacuna
