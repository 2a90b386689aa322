// Distance between an item and a map cell, with the cell presented to the
// measure in the layout of the items: for items as rows, grid column x is
// a matrix of grid_y rows (cell y is row y); for items as columns, the cell
// is a matrix of F rows and one column.  Cells have no missing values:
// their mask is all ones.
#pragma once

#include <cstdint>

#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/panel_sweep.h"
#include "som/cell_grid.h"

namespace lacuna {

class CellDistance {
public:
    // Builds the measure, the all-ones mask and, for items as columns, the
    // one-column view; check ok().
    CellDistance(const ItemView& items, const double* weights, char metric,
                 const CellGrid& grid);

    bool ok() const { return ok_; }

    // The distances of an item to every cell, in scan order (x outer, y
    // inner: cell (x, y) at x * grid_y + y), from the cells packed into
    // panels, with the bits of operator() cell by cell; valid until the
    // next call.  Null without the memory for the panels: the caller then
    // measures cell by cell.  The cells are packed at the first call; after
    // that the panels follow them only when told: cells_changed() for all
    // of them, cell_changed(x, y) for one.
    const double* to_every_cell(int item) const;
    void cells_changed() const;
    void cell_changed(int x, int y) const;

    // For the training: when the panels hold the cells' values as they are
    // (cell c at lane c % 4 of panel c / 4, in scan order), a step may
    // change them there; the cells then lag behind until panels_to_cells()
    // (which the measuring does itself before it reads a cell).  Null
    // otherwise.
    double* cell_panel(int p) const {
        if (!packed_ || !panels_.values_in_place()) return nullptr;
        cells_behind_ = true;
        return panels_.panel(p);
    }
    void panels_to_cells() const;

    // Whether item i has every feature (read once per item, when there
    // was memory for the flags).
    bool item_complete(int item) const {
        return complete_items_ ? complete_items_[static_cast<std::size_t>(item)] != 0
                               : items_.complete(item);
    }

    double operator()(int item, int x, int y) const {
        const int f = items_.feature_count();
        if (items_.items_are_rows()) {
            const ItemView column(grid_.grid_y(), f, grid_.column(x),
                                  ones_rows_.get(), 0);
            return measure_(items_, item, column, y);
        }
        const double* cell = grid_.cell(x, y);
        for (int k = 0; k < f; ++k) column_view_[k] = cell + k;
        const ItemView one_cell(f, 1, column_view_.get(), ones_rows_.get(), 1);
        return measure_(items_, item, one_cell, 0);
    }

private:
    ItemView items_;
    const CellGrid& grid_;
    DistanceMeasure measure_;
    Scratch<int> ones_;                  // feature_count ones
    Scratch<const int*> ones_rows_;      // grid_y rows of F, or F rows of 1
    Scratch<const double*> column_view_; // F rows of one value (columns)
    // Every cell as a row of one matrix, for the panels.
    Scratch<const int*> cell_ones_rows_;
    ItemView cells_;
    mutable PanelSweep panels_;  // follows the cells as the training moves them
    mutable bool packed_ = false;
    mutable bool cells_behind_ = false;  // the panels were changed in place
    Scratch<double> to_cells_;   // to_every_cell's result
    // An item with gaps against the panels of the difference measures:
    // its present values, their weights and features, the panels' sums.
    const double* weights_;
    double weight_total_ = 0.0;
    Scratch<double> gap_values_, gap_weights_, gap_sums_;
    Scratch<int> gap_features_;
    Scratch<unsigned char> complete_items_;
    bool gaps_summed_ = false;
    // The item's distances when it lacks a feature and the gapped sums
    // apply; false (nothing written) otherwise.
    bool gapped_distances(int item, double* out) const;
    bool ok_ = false;
};

}  // namespace lacuna
