/*
 * Picks the instruction set the kernels run in: a forced choice if one was accepted, otherwise the
 * widest one that this build and processor support. The forced choice is process-wide state in one
 * atomic integer, where a negative value means none.
 */
#include "numeric/lane_set.h"

#include <atomic>

namespace lacuna {
namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif

bool processor_has_avx2() {
#if defined(__x86_64__) || defined(_M_X64)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// -1: not chosen, the best set runs.
std::atomic<int> forced_set{-1};

}  // namespace

bool lane_set_available(LaneSet set) {
    switch (set) {
        case LaneSet::plain: return true;
        case LaneSet::sse2: return kX86;
        case LaneSet::avx2: {
            // Initialized on the first call, so the processor is queried once; on other targets
            // kX86 short-circuits the query.
            static const bool has_avx2 = kX86 && processor_has_avx2();
            return has_avx2;
        }
    }
    return false;
}

LaneSet best_lane_set() {
    if (lane_set_available(LaneSet::avx2)) return LaneSet::avx2;
    if (lane_set_available(LaneSet::sse2)) return LaneSet::sse2;
    return LaneSet::plain;
}

LaneSet active_lane_set() {
    // Relaxed order is enough, because the integer stands alone and publishes no other data.
    const int forced = forced_set.load(std::memory_order_relaxed);
    return forced < 0 ? best_lane_set() : static_cast<LaneSet>(forced);
}

void force_lane_set(LaneSet set) {
    if (lane_set_available(set)) {
        forced_set.store(static_cast<int>(set), std::memory_order_relaxed);
    }
}

const char* lane_set_name(LaneSet set) {
    switch (set) {
        case LaneSet::plain: return "plain";
        case LaneSet::sse2: return "sse2";
        case LaneSet::avx2: return "avx2";
    }
    return "?";
}

}  // namespace lacuna
