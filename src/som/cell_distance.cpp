/*
 * Measures items against map cells, preferably all cells in one sweep. The constructor takes the
 * required masks and views first, then the optional panels, which hold four cells side by side,
 * and the gap buffers. to_every_cell packs the cells at its first call, tries gapped_distances for
 * an item with missing values, falls back on the panel sweep, and measures NaN results again one
 * pair at a time. Cells and panels are two copies of the same values: packed_ says the panels are
 * filled, cells_behind_ that they may be newer than the cells.
 */
#include "som/cell_distance.h"

#include <cmath>

#include "numeric/distance_finish.h"
#include "numeric/lane_set.h"
#include "numeric/panel_kernels.h"
#include "som/gapped_cell_sums.h"
#include "som/present_values.h"

namespace lacuna {

CellDistance::CellDistance(const ItemView& items, const double* weights,
                           char metric, const CellGrid& grid)
    : items_(items),
      grid_(grid),
      measure_(metric, weights, items.feature_count()),
      cells_(0, 0, nullptr, nullptr, 0),
      weights_(weights) {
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
    // Required storage ends here. A later failed allocation leaves ok_ true, and to_every_cell
    // returns null or gapped_distances returns false, so a slower path takes over.
    ok_ = true;
    // The flags and the panels only save time.
    complete_items_ = Scratch<unsigned char>::allocate_int(items.item_count());
    if (complete_items_) {
        for (int i = 0; i < items.item_count(); ++i) complete_items_[i] = items.complete(i) ? 1 : 0;
    }
    // The panels only save time: without them every cell is measured alone.
    const int cell_count = grid.grid_x() * grid.grid_y();
    cell_ones_rows_ = Scratch<const int*>::allocate_int(cell_count);
    if (!cell_ones_rows_) return;
    for (int c = 0; c < cell_count; ++c) cell_ones_rows_[c] = ones_.get();
    // One matrix can span the grid because cell (x, y) is row x * grid_y + y from column(0) on, so
    // row c is also scan position c.
    cells_ = ItemView(cell_count, feature_count, grid.column(0),
                      cell_ones_rows_.get(), 0);
    to_cells_ = Scratch<double>::allocate_int(cell_count);
    if (!to_cells_) return;
    panels_ = PanelSweep(measure_.kind(), weights, feature_count, cell_count);
    // gapped_distances reads the panels as plain cell values and applies the weights itself, so
    // its buffers are useful only when the values are in place.
    if (!panels_.ok() || !panels_.values_in_place()) return;
    // Speed only, like the panels.
    gap_values_ = Scratch<double>::allocate_int(feature_count);
    gap_weights_ = Scratch<double>::allocate_int(feature_count);
    gap_features_ = Scratch<int>::allocate_int(feature_count);
    // gapped_cell_sums writes four sums per panel, so 5 cells fill 8 places and cell_count alone
    // would be too small.
    gap_sums_ = Scratch<double>::allocate_int(panels_.capacity());
    gaps_summed_ = gap_values_ && gap_weights_ && gap_features_ && gap_sums_;
    // The scaled measures' W, summed as the one-pair measure sums it.
    for (int k = 0; k < feature_count; ++k) weight_total_ += weights[k];
}

bool CellDistance::gapped_distances(int item, double* out) const {
    if (!gaps_summed_ || item_complete(item)) return false;
    const int f = items_.feature_count();
    double* const values = gap_values_.get();
    double* const weights = gap_weights_.get();
    int* const features = gap_features_.get();
    const int count = pack_present_values(items_, item, [&](int m, double value, int k) {
        values[m] = value;
        weights[m] = weights_[k];
        features[m] = k;
    });
    // Every cell shares exactly the item's present features: one weight.
    double shared_weight = 0.0;
    for (int q = 0; q < count; ++q) shared_weight += weights[q];
    const MeasureKind kind = measure_.kind();
    const bool squared = kind != MeasureKind::cityblock && kind != MeasureKind::scaled_cityblock;
    const int cells = cells_.item_count();
    double* const sums = gap_sums_.get();
    gapped_cell_sums(GappedItem{values, weights, features, count}, squared, panels_.panel(0),
                     f, (cells + kPanelLanes - 1) / kPanelLanes, sums, active_lane_set());
    switch (kind) {
        case MeasureKind::euclidean:
        case MeasureKind::cityblock:
            // The weighted mean, as SquaredDifferences and
            // AbsoluteDifferences close it.
            if (shared_weight == 0.0) {
                // An item with no present feature has sums and weight 0; dividing would give 0 /
                // 0, a NaN that to_every_cell would measure again.
                for (int c = 0; c < cells; ++c) out[c] = 0.0;
            } else {
                // One present value 3 of weight 2 against a cell value 1 gives the squared sum (2
                // * 2) * 2 = 8 and the distance 8 / 2 = 4.
                panel_kernels(active_lane_set()).divide(sums, shared_weight, cells, out);
            }
            return true;
        case MeasureKind::scaled_euclidean:
            for (int c = 0; c < cells; ++c) {
                out[c] = std::sqrt(scaled_sum(sums[c], shared_weight, weight_total_));
            }
            return true;
        default:  // scaled_sqeuclidean, scaled_cityblock
            for (int c = 0; c < cells; ++c) {
                out[c] = scaled_sum(sums[c], shared_weight, weight_total_);
            }
            return true;
    }
}

// Newer panel values go back first, since pack reads the cells and would overwrite training steps
// made in the panels. A caller that writes cells directly must therefore call panels_to_cells()
// before writing, or its values are lost here.
void CellDistance::cells_changed() const {
    if (!panels_.ok()) return;
    panels_to_cells();
    panels_.pack(cells_, cells_.item_count());
    packed_ = true;
}

// Before the first packing there is nothing to update: to_every_cell will pack every cell.
void CellDistance::cell_changed(int x, int y) const {
    if (packed_) panels_.repack(cells_, x * grid_.grid_y() + y);
}

void CellDistance::panels_to_cells() const {
    if (!cells_behind_) return;
    const int f = items_.feature_count();
    for (int c = 0; c < cells_.item_count(); ++c) {
        const double* const panel = panels_.panel(c / kPanelLanes);
        double* const cell = grid_.cell(c / grid_.grid_y(), c % grid_.grid_y());
        // With grid_y = 4, c = 6 is cell (1, 2) and lies in lane 2 of panel 1, its feature k at
        // panel[4 * k + 2].
        for (int k = 0; k < f; ++k) cell[k] = panel[kPanelLanes * k + c % kPanelLanes];
    }
    cells_behind_ = false;
}

const double* CellDistance::to_every_cell(int item) const {
    if (!panels_.ok()) return nullptr;
    if (!packed_) cells_changed();
    const int grid_y = grid_.grid_y();
    double* const out = to_cells_.get();
    if (!gapped_distances(item, out)) {
        panels_.distances(items_, item, cells_.item_count(), out, active_lane_set(),
                          complete_items_ && item_complete(item));
    }
    for (int c = 0; c < cells_.item_count(); ++c) {
        // The one-pair result replaces a NaN even if it is NaN too. The copy back runs at most
        // once per call, as it clears cells_behind_.
        if (!std::isnan(out[c])) continue;
        panels_to_cells();  // the one-pair measure reads the cells
        out[c] = (*this)(item, c / grid_y, c % grid_y);
    }
    return out;
}

}  // namespace lacuna
