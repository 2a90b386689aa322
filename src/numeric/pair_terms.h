// The terms of the pair sums (pair_terms.inc) on one double at a time: the
// one-pair measures and every scalar loop and tail of the faster paths.
// The wider lane types (lane_ops.h, lane_ops_avx2.h) take the same terms
// from the same file.
#pragma once

#include <cmath>

namespace lacuna {

struct ScalarLanes {
    using V = double;
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V abs(V a) { return std::fabs(a); }

#define LACUNA_LANE_OP [[gnu::always_inline]] inline
#include "numeric/pair_terms.inc"
#undef LACUNA_LANE_OP
};

}  // namespace lacuna
