// The cell vectors of a self-organising map: grid_x * grid_y cells of
// feature_count doubles, one row of a row-pointer matrix each, cell (x, y)
// at row x * grid_y + y.  So the grid_y cells of grid column x are a
// matrix of their own, the rows from column(x) on.
#pragma once

#include <cstddef>

#include "numeric/row_matrix.h"

namespace lacuna {

class CellGrid {
public:
    // All or nothing: false (and an empty grid) when the cells cannot be
    // allocated or a size is negative.
    bool allocate(int grid_x, int grid_y, int feature_count);

    int grid_x() const { return grid_x_; }
    int grid_y() const { return grid_y_; }
    int feature_count() const { return feature_count_; }
    double* cell(int x, int y) const { return cells_[index(x, y)]; }
    // The grid_y cells of grid column x, as rows.
    double* const* column(int x) const { return cells_.values() + index(x, 0); }

    // Flat layout: feature k of cell (x, y) at (x * grid_y + y) * F + k.
    void copy_from(const double* flat);
    void copy_to(double* flat) const;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(grid_y_) +
               static_cast<std::size_t>(y);
    }

    RowMatrix cells_;
    int grid_x_ = 0;
    int grid_y_ = 0;
    int feature_count_ = 0;
};

}  // namespace lacuna
