// Runs a test body once on every lane set this machine has, with the set
// forced for the body and the best set restored afterwards, so that a test
// shows the bits of every kernel variant without a loop of its own.
#pragma once

#include <gtest/gtest.h>

#include "numeric/lane_set.h"

namespace lacuna_test {

// Forces one lane set for its lifetime.
class ForcedLaneSet {
public:
    explicit ForcedLaneSet(lacuna::LaneSet set) { lacuna::force_lane_set(set); }
    ~ForcedLaneSet() { lacuna::force_lane_set(lacuna::best_lane_set()); }
    ForcedLaneSet(const ForcedLaneSet&) = delete;
    ForcedLaneSet& operator=(const ForcedLaneSet&) = delete;
};

// body(set) for each available set, plain first, under a trace naming it.
template <class Body>
void on_every_lane_set(Body&& body) {
    for (lacuna::LaneSet set :
         {lacuna::LaneSet::plain, lacuna::LaneSet::sse2, lacuna::LaneSet::avx2}) {
        if (!lacuna::lane_set_available(set)) continue;
        SCOPED_TRACE(lacuna::lane_set_name(set));
        const ForcedLaneSet forced(set);
        body(set);
    }
}

}  // namespace lacuna_test
