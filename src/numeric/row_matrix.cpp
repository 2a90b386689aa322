/*
 * Builds, moves and frees a matrix whose pointer arrays and rows are separate malloc blocks. Both
 * factories go through one allocator, which fills a local matrix step by step. On failure it
 * returns an empty one, and the local's destructor frees whatever was already taken. Moves and row
 * swaps exchange pointers only, so no element is copied.
 */
#include "numeric/row_matrix.h"

#include <cstdlib>
#include <utility>

#include "runtime/scratch.h"

namespace lacuna {
namespace {

// At least one byte, so that an empty row or pointer array is not null.
void* allocate_bytes(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }

}  // namespace

// The source is left with null arrays and a count of 0, so its destructor frees nothing that now
// belongs here.
RowMatrix::RowMatrix(RowMatrix&& other) noexcept
    : values_(std::exchange(other.values_, nullptr)),
      mask_(std::exchange(other.mask_, nullptr)),
      row_count_(std::exchange(other.row_count_, 0)) {}

RowMatrix& RowMatrix::operator=(RowMatrix&& other) noexcept {
    // Without this test a self-move would free the rows and then keep nothing.
    if (this != &other) {
        release();
        values_ = std::exchange(other.values_, nullptr);
        mask_ = std::exchange(other.mask_, nullptr);
        row_count_ = std::exchange(other.row_count_, 0);
    }
    return *this;
}

// Frees whatever rows are non-null; the pointer arrays are zeroed before
// any row is taken, so a partly built matrix releases the same way.
void RowMatrix::release() {
    for (int r = 0; r < row_count_; ++r) {
        if (values_ != nullptr) std::free(values_[r]);
        if (mask_ != nullptr) std::free(mask_[r]);
    }
    std::free(values_);
    std::free(mask_);
    // Cleared so that a second release, such as the destructor's after an assignment, finds
    // nothing to free.
    values_ = nullptr;
    mask_ = nullptr;
    row_count_ = 0;
}

RowMatrix RowMatrix::allocate(int row_count, int columns, bool triangle,
                              bool with_mask) {
    RowMatrix m;
    if (row_count < 0 || columns < 0) return m;
    const auto rows = static_cast<std::size_t>(row_count);
    std::size_t pointer_bytes = 0;
    std::size_t value_bytes = 0;
    std::size_t flag_bytes = 0;
    if (!checked_bytes(rows, sizeof(double*), pointer_bytes) ||
        !checked_bytes(static_cast<std::size_t>(columns), sizeof(double), value_bytes) ||
        !checked_bytes(static_cast<std::size_t>(columns), sizeof(int), flag_bytes)) {
        return m;
    }
    m.values_ = static_cast<double**>(allocate_bytes(pointer_bytes));
    if (m.values_ == nullptr) return m;
    // From here release() walks the rows, so the pointers must be nulled before the next return.
    m.row_count_ = row_count;
    for (std::size_t r = 0; r < rows; ++r) m.values_[r] = nullptr;
    if (with_mask) {
        m.mask_ = static_cast<int**>(allocate_bytes(rows * sizeof(int*)));
        if (m.mask_ == nullptr) return RowMatrix();
        for (std::size_t r = 0; r < rows; ++r) m.mask_[r] = nullptr;
    }
    // A triangle of 4 rows leaves row 0 null and gives rows 1, 2 and 3 one, two and three doubles.
    for (std::size_t r = triangle ? 1 : 0; r < rows; ++r) {
        m.values_[r] = static_cast<double*>(
            allocate_bytes(triangle ? r * sizeof(double) : value_bytes));
        if (m.values_[r] == nullptr) return RowMatrix();
        if (with_mask) {
            m.mask_[r] = static_cast<int*>(allocate_bytes(flag_bytes));
            if (m.mask_[r] == nullptr) return RowMatrix();
        }
    }
    return m;
}

RowMatrix RowMatrix::rectangle(int rows, int columns, bool with_mask) {
    return allocate(rows, columns, false, with_mask);
}

RowMatrix RowMatrix::lower_triangle(int row_count) {
    // The result tests false, just as a failed allocation does.
    if (row_count < 2) return RowMatrix();
    return allocate(row_count, 0, true, false);
}

// Indices are not checked. Triangle rows differ in length, so swapping two would break that shape.
void RowMatrix::swap_rows(int a, int b) {
    std::swap(values_[a], values_[b]);
    if (mask_ != nullptr) std::swap(mask_[a], mask_[b]);
}

}  // namespace lacuna
