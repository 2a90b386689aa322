#include "som/cell_distance.h"

namespace lacuna {

CellDistance::CellDistance(int feature_count, int grid_y, double** data,
                           int** mask, const double* weights, int transpose,
                           char metric, double*** cells)
    : measure_(select_metric(metric)),
      feature_count_(feature_count),
      transpose_(transpose),
      data_(data),
      mask_(mask),
      weights_(weights),
      cells_(cells) {
    ones_ = Scratch<int>::allocate_int(feature_count);
    if (!ones_.ok()) return;
    for (int k = 0; k < feature_count; ++k) ones_[k] = 1;
    if (transpose == 0) {
        // Every row of the grid_y x F mask is the same row of ones.
        ones_rows_ = Scratch<const int*>::allocate_int(grid_y);
        if (!ones_rows_.ok()) return;
        for (int y = 0; y < grid_y; ++y) ones_rows_[y] = ones_.get();
    } else {
        ones_rows_ = Scratch<const int*>::allocate_int(feature_count);
        column_view_ = Scratch<const double*>::allocate_int(feature_count);
        if (!ones_rows_.ok() || !column_view_.ok()) return;
        for (int k = 0; k < feature_count; ++k) ones_rows_[k] = ones_.get() + k;
    }
    ok_ = true;
}

}  // namespace lacuna
