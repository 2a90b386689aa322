#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numeric/lane_set.h"
#include "partition/nearest_centroid.h"

namespace {

using lacuna::LaneSet;
using lacuna::Nearest;

// The rule as the visit states it: from the own centroid, move at every
// strictly closer one in ascending order.
Nearest visit_in_order(const double* d, int own, int count) {
    Nearest n{own, d[own]};
    for (int j = 0; j < count; ++j) {
        if (j != own && n.distance > d[j]) n = {j, d[j]};
    }
    return n;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Few distinct values, so that ties, zeros of both signs, infinities and
// NaNs meet in every position, for counts of centroids from 1 to 40.
TEST(NearestOfFour, EachItemEndsWhereItsVisitInOrderEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, 1.0, 2.5, inf, nan, 0x1p-1074};
    std::mt19937_64 rng(7);
    for (LaneSet lanes : {LaneSet::plain, LaneSet::sse2, LaneSet::avx2}) {
        if (!lacuna::lane_set_available(lanes)) continue;
        for (int count = 1; count <= 40; ++count) {
            for (int round = 0; round < 200; ++round) {
                std::vector<double> table(static_cast<std::size_t>(4 * count));
                for (double& v : table) v = values[rng() % std::size(values)];
                const double* rows[4];
                int own[4];
                for (int u = 0; u < 4; ++u) {
                    rows[u] = table.data() + u * count;
                    own[u] = static_cast<int>(rng() % static_cast<unsigned>(count));
                }
                Nearest found[4];
                lacuna::nearest_of_four(rows, own, count, found, lanes);
                for (int u = 0; u < 4; ++u) {
                    const Nearest want = visit_in_order(rows[u], own[u], count);
                    ASSERT_EQ(found[u].centroid, want.centroid)
                        << lacuna::lane_set_name(lanes) << " count " << count << " item " << u;
                    ASSERT_EQ(bits(found[u].distance), bits(want.distance))
                        << lacuna::lane_set_name(lanes) << " count " << count << " item " << u;
                }
            }
        }
    }
}

}  // namespace
