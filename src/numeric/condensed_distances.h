// All pairwise distances in scipy's condensed order: the pair of items
// i < j at i * (2N - i - 1) / 2 + (j - i - 1), N (N - 1) / 2 entries.
#pragma once

#include "runtime/status.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"

namespace lacuna {

// The entry of i < j is the measure with j as its first item: bit for bit
// the ragged triangle's [j][i] (fill_distance_matrix).  Rows are split
// over the host's threads, each row done by one thread in one piece, so
// the thread count changes no bit.  bad_input for fewer than two items;
// out_of_memory when a block of rows could not be had (nothing written).
Status write_condensed_distances(const ItemView& items, const DistanceMeasure& measure,
                                 double* condensed);

// The same for the measure of `metric` (taken as it is: the caller
// checked the code), swept when it can be.
Status write_condensed_distances(int rows, int columns, const double* const* data,
                                 const int* const* mask, const double* weights,
                                 char metric, int transpose, double* condensed);

}  // namespace lacuna
