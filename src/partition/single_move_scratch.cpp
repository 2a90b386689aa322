/*
 * Allocates the buffers for the single-item moves and publishes them as plain pointers, which
 * trade_starts() can swap without touching ownership.
 */
#include "partition/single_move_scratch.h"

namespace lacuna {

bool SingleMoveScratch::take(int item_count, int cluster_count, int passes) {
    renumber_store_ = Scratch<int>::allocate_int(cluster_count);
    join_factor_store_ = Scratch<double>::allocate(static_cast<std::size_t>(cluster_count));
    if (!renumber_store_ || !join_factor_store_) return false;
    renumbered_ = renumber_store_.get();
    join_factors_ = join_factor_store_.get();
    if (passes > 1) {
        best_start_store_ = Scratch<int>::allocate_int(item_count);
        pass_start_store_ = Scratch<int>::allocate_int(item_count);
        // Both pointers are set or neither is, so a lone successful allocation leaves both null
        // and take() still succeeds.
        if (best_start_store_ && pass_start_store_) {
            best_start_ = best_start_store_.get();
            pass_start_ = pass_start_store_.get();
        }
    }
    return true;
}

}  // namespace lacuna
