#include "som/cell_grid.h"

#include <cstdlib>
#include <cstring>

#include "frame/scratch.h"

namespace lacuna {

bool CellGrid::allocate(int grid_x, int grid_y, int feature_count) {
    release();
    if (grid_x < 0 || grid_y < 0 || feature_count < 0) return false;
    std::size_t cell_bytes = 0;
    if (!checked_bytes(static_cast<std::size_t>(feature_count), sizeof(double),
                       cell_bytes)) {
        return false;
    }
    // Zeroed pointer levels: a partly built grid releases cleanly.
    cells_ = static_cast<double***>(std::calloc(
        static_cast<std::size_t>(grid_x) + 1, sizeof(double**)));
    if (cells_ == nullptr) return false;
    grid_x_ = grid_x;
    grid_y_ = grid_y;
    feature_count_ = feature_count;
    for (int x = 0; x < grid_x; ++x) {
        cells_[x] = static_cast<double**>(std::calloc(
            static_cast<std::size_t>(grid_y) + 1, sizeof(double*)));
        if (cells_[x] == nullptr) {
            release();
            return false;
        }
        if (cell_bytes == 0) continue;  // cells without features
        for (int y = 0; y < grid_y; ++y) {
            cells_[x][y] = static_cast<double*>(std::malloc(cell_bytes));
            if (cells_[x][y] == nullptr) {
                release();
                return false;
            }
        }
    }
    return true;
}

void CellGrid::copy_from(const double* flat) {
    const std::size_t f = static_cast<std::size_t>(feature_count_);
    std::size_t offset = 0;
    for (int x = 0; x < grid_x_; ++x) {
        for (int y = 0; y < grid_y_; ++y) {
            if (f != 0) std::memcpy(cells_[x][y], flat + offset, f * sizeof(double));
            offset += f;
        }
    }
}

void CellGrid::copy_to(double* flat) const {
    const std::size_t f = static_cast<std::size_t>(feature_count_);
    std::size_t offset = 0;
    for (int x = 0; x < grid_x_; ++x) {
        for (int y = 0; y < grid_y_; ++y) {
            if (f != 0) std::memcpy(flat + offset, cells_[x][y], f * sizeof(double));
            offset += f;
        }
    }
}

void CellGrid::release() {
    if (cells_ != nullptr) {
        for (int x = 0; x < grid_x_; ++x) {
            if (cells_[x] == nullptr) break;  // built in order
            for (int y = 0; y < grid_y_; ++y) std::free(cells_[x][y]);
            std::free(cells_[x]);
        }
        std::free(cells_);
    }
    cells_ = nullptr;
    grid_x_ = 0;
    grid_y_ = 0;
    feature_count_ = 0;
}

}  // namespace lacuna
