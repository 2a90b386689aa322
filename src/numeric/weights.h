// Item weights that shrink with the number of close neighbours.
#pragma once

#include "runtime/scratch.h"
#include "runtime/status.h"

namespace lacuna {

// One weight per item (rows when transpose is 0, else columns):
// 1 / (1 + sum over the other items k with cutoff > d(i, k) of
// (1 - d(i, k) / cutoff) ^ exponent).  `weights` holds the feature weights
// of the distance measure.  Empty owner when memory ran out (or for a
// negative item count).
Scratch<double> compute_weights(int rows, int columns,
                                const double* const* data,
                                const int* const* mask, const double* weights,
                                int transpose, char metric, double cutoff,
                                double exponent);

// The same weights written over the feature weights in `weights` (which
// then needs max(rows, columns) doubles; entries from item_count on are left
// alone).  Every distance is measured before the first weight is written,
// so overwriting the feature weights cannot affect one.  out_of_memory with
// `weights` untouched.
Status replace_by_item_weights(int rows, int columns,
                               const double* const* data,
                               const int* const* mask, double* weights,
                               int transpose, char metric, double cutoff,
                               double exponent);

}  // namespace lacuna
