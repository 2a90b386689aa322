// Distance between an item and a map cell, with the cell presented to the
// distance function in the layout of the items: for items as rows, grid
// column x is a matrix of grid_y rows (cell y is row y); for items as
// columns, the cell is a matrix of F rows and one column.  Cells have no
// missing values: their mask is all ones.
#pragma once

#include "frame/scratch.h"
#include "numeric/distance.h"

namespace lacuna {

class CellDistance {
public:
    // Allocates the all-ones mask and, for items as columns, the
    // one-column view; check ok().
    CellDistance(int feature_count, int grid_y, double** data, int** mask,
                 const double* weights, int transpose, char metric,
                 double*** cells);

    bool ok() const { return ok_; }

    double operator()(int item, int x, int y) {
        if (transpose_ == 0) {
            return measure_(feature_count_, data_, cells_[x], mask_,
                            ones_rows_.get(), weights_, item, y, 0);
        }
        const double* cell = cells_[x][y];
        for (int k = 0; k < feature_count_; ++k) column_view_[k] = cell + k;
        return measure_(feature_count_, data_, column_view_.get(), mask_,
                        ones_rows_.get(), weights_, item, 0, transpose_);
    }

private:
    DistanceFunction measure_;
    int feature_count_;
    int transpose_;
    double** data_;
    int** mask_;
    const double* weights_;
    double*** cells_;
    Scratch<int> ones_;                  // feature_count ones
    Scratch<const int*> ones_rows_;      // grid_y rows of F, or F rows of 1
    Scratch<const double*> column_view_; // F rows of one value (columns)
    bool ok_ = false;
};

}  // namespace lacuna
