#include "som/cell_distance.h"

namespace lacuna {

CellDistance::CellDistance(const ItemView& items, const double* weights,
                           char metric, const CellGrid& grid)
    : items_(items),
      grid_(grid),
      measure_(metric, weights, items.feature_count()) {
    const int feature_count = items.feature_count();
    if (!measure_.ok()) return;
    ones_ = Scratch<int>::allocate_int(feature_count);
    if (!ones_.ok()) return;
    for (int k = 0; k < feature_count; ++k) ones_[k] = 1;
    if (items.items_are_rows()) {
        // Every row of the grid_y x F mask is the same row of ones.
        ones_rows_ = Scratch<const int*>::allocate_int(grid.grid_y());
        if (!ones_rows_.ok()) return;
        for (int y = 0; y < grid.grid_y(); ++y) ones_rows_[y] = ones_.get();
    } else {
        ones_rows_ = Scratch<const int*>::allocate_int(feature_count);
        column_view_ = Scratch<const double*>::allocate_int(feature_count);
        if (!ones_rows_.ok() || !column_view_.ok()) return;
        for (int k = 0; k < feature_count; ++k) ones_rows_[k] = ones_.get() + k;
    }
    ok_ = true;
}

}  // namespace lacuna
