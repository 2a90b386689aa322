// The instruction sets the distance kernels and the k-means searches exist
// in: plain, SSE2 and AVX2 (numeric/instruction_set.h holds the probe and
// the fallback rule every kernel family shares).
#pragma once

#include "numeric/instruction_set.h"

namespace lacuna {

using LaneSet = InstructionSet;

// Whether this build and this processor can run `set`.
bool lane_set_available(LaneSet set);
// The widest available set these kernels have (AVX2 at most).
LaneSet best_lane_set();

// The set the kernels use: the widest available, unless a test or a
// benchmark chose another (then the widest available no wider than the
// choice).
LaneSet active_lane_set();
void force_lane_set(LaneSet set);

const char* lane_set_name(LaneSet set);

}  // namespace lacuna
