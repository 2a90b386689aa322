// The instruction sets the distance kernels exist in.  Every set gives the
// same bits: lanes hold independent pairs, each pair's sums still take
// their terms one at a time in feature order, and products are rounded
// before they are added (no FMA).  AVX2 is used only when the processor
// has it.
#pragma once

namespace lacuna {

enum class LaneSet { plain = 0, sse2 = 1, avx2 = 2 };

// Whether this build and this processor can run `set`.
bool lane_set_available(LaneSet set);
// The widest available set.
LaneSet best_lane_set();

// The set the kernels use: the widest available, unless a test or a
// benchmark chose another (an unavailable choice is ignored).
LaneSet active_lane_set();
void force_lane_set(LaneSet set);

const char* lane_set_name(LaneSet set);

}  // namespace lacuna
