#include "numeric/lane_set.h"

#include <atomic>

namespace lacuna {
namespace {

// -1: not chosen, the best set runs.
std::atomic<int> forced_set{-1};

}  // namespace

bool lane_set_available(LaneSet set) {
    return set != LaneSet::avx512 && instruction_set_available(set);
}

// Asked for on every step of the hot loops: probed once.
LaneSet best_lane_set() {
    static const LaneSet best = widest_available(LaneSet::avx2);
    return best;
}

LaneSet active_lane_set() {
    // Relaxed order is enough, because the integer stands alone and publishes no other data.
    const int forced = forced_set.load(std::memory_order_relaxed);
    return forced < 0 ? best_lane_set() : static_cast<LaneSet>(forced);
}

void force_lane_set(LaneSet set) {
    const LaneSet wanted = set == LaneSet::avx512 ? LaneSet::avx2 : set;
    forced_set.store(static_cast<int>(widest_available(wanted)), std::memory_order_relaxed);
}

const char* lane_set_name(LaneSet set) { return instruction_set_name(set); }

}  // namespace lacuna
