/*
 * Gets the per-item arrays on the first successful call and keeps raw pointers into them.
 */
#include "partition/found_nearest.h"

namespace lacuna {

bool FoundNearest::take(int item_count) {
    if (nearest_ != nullptr) return true;
    nearest_store_ = Scratch<int>::allocate_int(item_count);
    best_store_ = Scratch<double>::allocate_int(item_count);
    // nearest_ is still null here, so a later call tries again.
    if (!nearest_store_ || !best_store_) return false;
    nearest_ = nearest_store_.get();
    best_ = best_store_.get();
    previous_best_store_ = Scratch<double>::allocate_int(item_count);
    previous_best_ = previous_best_store_.get();
    return true;
}

}  // namespace lacuna
