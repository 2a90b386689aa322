// An item's present values packed in ascending feature order: what the
// map's gapped cell sums and its training steps read of an item that lacks
// a feature.
#pragma once

#include "numeric/item_view.h"

namespace lacuna {

// put(m, value, k) for every feature k in ascending order, m counting the
// present features before k; returns how many are present.  Without a
// branch on the mask, whose pattern no predictor learns: put is called for
// every feature, and a missing value's slot m is taken again by the next
// present one, so whatever put writes to slot m is final only for present
// values.  A missing value itself is never read (the host may keep
// anything there): a zero stands in.
template <class Put>
[[gnu::always_inline]] inline int pack_present_values(const ItemView& items, int item,
                                                      Put&& put) {
    const int feature_count = items.feature_count();
    int m = 0;
    if (items.items_are_rows()) {
        const double* const row = items.row(item);
        const int* const mask = items.mask_row(item);
        const double zero = 0.0;
        for (int k = 0; k < feature_count; ++k) {
            put(m, *(mask[k] != 0 ? row + k : &zero), k);
            m += mask[k] != 0 ? 1 : 0;
        }
    } else {
        for (int k = 0; k < feature_count; ++k) {
            const bool here = items.present(item, k);
            put(m, here ? items.value(item, k) : 0.0, k);
            m += here ? 1 : 0;
        }
    }
    return m;
}

}  // namespace lacuna
