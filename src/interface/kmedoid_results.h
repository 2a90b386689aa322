// The outcome of k-medoids as the two k-medoids exports hand it on.
#pragma once

#include "runtime/status.h"

namespace lacuna {

// *found: the passes that reached the solution; 0 for input the clustering
// refused, -1 when memory ran out.
inline constexpr StatusResults<int> kmedoid_found{0, 0, 0, -1};

inline int found_for(Status status, int reached) {
    return status == Status::ok ? reached : result_for(status, kmedoid_found);
}

}  // namespace lacuna
