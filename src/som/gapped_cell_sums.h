// The sums of an item with missing values against every map cell, four
// cells at a time.  Cells never lack a value, so the features a pair
// shares are the item's present ones, the same for every cell: the item's
// present values are gathered once, with their weights, and each cell's
// sum runs over them only, in ascending feature order, each term formed as
// the one-pair difference measures form it.  So every sum has their bits.
#pragma once

#include "numeric/lane_set.h"

namespace lacuna {

struct GappedItem {
    const double* values;   // the item's present values, ascending features
    const double* weights;  // their weights
    const int* features;    // their features
    int count;
};

// sums[4 * p + l] for the cells of the panels 0 .. panel_count-1 (feature k
// of lane l of panel p at panels[(p * feature_count + k) * 4 + l]): the sum
// of (w * d) * d (squared) or of |d| * w, d = value - cell value.
void gapped_cell_sums(const GappedItem& item, bool squared, const double* panels,
                      int feature_count, int panel_count, double* sums, LaneSet lanes);

}  // namespace lacuna
