/*
 * Builds a pair of row-pointer matrices with malloc and gives it one owner that frees it.
 * Allocation works on local pointers and hands them to the pair only once every row exists, so a
 * failure at any step returns the pair still empty. Moves take both pointers and the row count
 * together and leave the source empty, so its destructor frees nothing.
 */
#include "partition/matrix_pair.h"

#include <cstdlib>
#include <utility>

#include "frame/scratch.h"

namespace lacuna {

MatrixPair::MatrixPair(MatrixPair&& other) noexcept
    : values(std::exchange(other.values, nullptr)),
      flags(std::exchange(other.flags, nullptr)),
      row_count_(std::exchange(other.row_count_, 0)) {}

MatrixPair& MatrixPair::operator=(MatrixPair&& other) noexcept {
    if (this != &other) {
        // Must come first: the old rows can be freed only while the old pointers and row_count_
        // are still here.
        reset();
        values = std::exchange(other.values, nullptr);
        flags = std::exchange(other.flags, nullptr);
        row_count_ = std::exchange(other.row_count_, 0);
    }
    return *this;
}

MatrixPair::~MatrixPair() { reset(); }

void MatrixPair::reset() {
    // One test serves both arrays, as allocation sets them together.
    if (values != nullptr) {
        for (int i = 0; i < row_count_; ++i) {
            std::free(flags[i]);
            std::free(values[i]);
        }
    }
    std::free(flags);
    std::free(values);
    values = nullptr;
    flags = nullptr;
    row_count_ = 0;
}

MatrixPair allocate_matrix_pair(int row_count, int column_count) {
    MatrixPair pair;
    if (row_count < 0 || column_count < 0) return pair;
    const auto rows = static_cast<std::size_t>(row_count);
    const auto columns = static_cast<std::size_t>(column_count);
    std::size_t pointer_bytes = 0, value_bytes = 0, flag_bytes = 0;
    if (!checked_bytes(rows, sizeof(double*), pointer_bytes) ||
        !checked_bytes(columns, sizeof(double), value_bytes) ||
        !checked_bytes(columns, sizeof(int), flag_bytes)) {
        return pair;
    }
    // At least one byte each, so an empty shape still owns non-null arrays.
    auto* values = static_cast<double**>(std::malloc(pointer_bytes ? pointer_bytes : 1));
    if (values == nullptr) return pair;
    auto* flags = static_cast<int**>(std::malloc(rows ? rows * sizeof(int*) : 1));
    if (flags == nullptr) {
        std::free(values);
        return pair;
    }
    std::size_t done = 0;
    for (; done < rows; ++done) {
        values[done] = static_cast<double*>(std::malloc(value_bytes ? value_bytes : 1));
        if (values[done] == nullptr) break;
        flags[done] = static_cast<int*>(std::malloc(flag_bytes ? flag_bytes : 1));
        if (flags[done] == nullptr) {
            // Row `done` is not counted yet, so the cleanup below would miss its values.
            std::free(values[done]);
            break;
        }
    }
    // `done` counts finished rows: if row 3 fails, rows 0 to 2 are freed here.
    if (done < rows) {
        for (std::size_t i = 0; i < done; ++i) {
            std::free(flags[i]);
            std::free(values[i]);
        }
        std::free(flags);
        std::free(values);
        return pair;
    }
    pair.values = values;
    pair.flags = flags;
    pair.row_count_ = row_count;
    return pair;
}

}  // namespace lacuna
