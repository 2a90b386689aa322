// The items a step leaves where they are, passed over in runs.
//
// When the nearest centroid of every item was found before the visits, a
// visit changes something only for an item that moves (and, where a
// cluster may be down to one item, for the item alone in it).  The runs of
// items between are found a block at a time.
#pragma once

#include "partition/step_total.h"

namespace lacuna {

// From item `start` on, the items whose found centroid nearest[i] is their
// own ids[i]: their terms are added to `sums` (terms null: nothing added);
// returns the first item that moves, or count.
int pass_staying(const int* ids, const int* nearest, const double* terms, int start,
                 int count, TotalEstimate& sums);

}  // namespace lacuna
