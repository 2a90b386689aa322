/*
 * Allocates the cells as one row-pointer matrix and copies them row by row to and from a flat
 * array in scan order.
 */
#include "som/cell_grid.h"

#include <climits>
#include <cstring>

namespace lacuna {

bool CellGrid::allocate(int grid_x, int grid_y, int feature_count) {
    *this = CellGrid();
    if (grid_x < 0 || grid_y < 0 || feature_count < 0) return false;
    // The product is formed in 64 bits because the row count must fit an int: 50000 x 50000 gives
    // 2500000000, which is above INT_MAX and refused.
    const long long cell_count = static_cast<long long>(grid_x) * grid_y;
    if (cell_count > INT_MAX) return false;
    cells_ = RowMatrix::rectangle(static_cast<int>(cell_count), feature_count, false);
    if (!cells_) return false;
    // The sizes are set only once the matrix exists, so a failed call leaves them at 0.
    grid_x_ = grid_x;
    grid_y_ = grid_y;
    feature_count_ = feature_count;
    return true;
}

void CellGrid::copy_from(const double* flat) {
    const std::size_t f = static_cast<std::size_t>(feature_count_);
    if (f == 0) return;
    for (int c = 0; c < cells_.row_count(); ++c) {
        std::memcpy(cells_[c], flat + static_cast<std::size_t>(c) * f, f * sizeof(double));
    }
}

void CellGrid::copy_to(double* flat) const {
    const std::size_t f = static_cast<std::size_t>(feature_count_);
    if (f == 0) return;
    for (int c = 0; c < cells_.row_count(); ++c) {
        std::memcpy(flat + static_cast<std::size_t>(c) * f, cells_[c], f * sizeof(double));
    }
}

}  // namespace lacuna
