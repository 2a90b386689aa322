// The linkages' fast paths give the trees of their plain paths, bit for
// bit: single linkage measured through the sweep of one item against many
// or pair by pair; centroid linkage with its profiles swept after each
// join, cached row minima and one pass over the rows, or measured pair by
// pair with the full scan and the join's steps one by one.  Awkward values
// (ties, signed zeros, infinities, present NaN), gaps, zero weights, both
// orientations.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "support/row_pointer_matrix.h"
#include "tree/linkage.h"

namespace {

using lacuna::DistanceMeasure;
using lacuna::ManyPath;
using lacuna::Tree;
using lacuna_test::RowPointerMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const char kSweptMetrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 'E'};

void expect_same_trees(const Tree& fast, const Tree& plain) {
    ASSERT_TRUE(fast.ok());
    ASSERT_TRUE(plain.ok());
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t k = 0; k < fast.size(); ++k) {
        EXPECT_EQ(fast[k].left, plain[k].left) << "node " << k;
        EXPECT_EQ(fast[k].right, plain[k].right) << "node " << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k].distance),
                  std::bit_cast<std::uint64_t>(plain[k].distance))
            << "node " << k;
    }
}

// n items of f features: small integers (many equal distances), now and
// then a special value, about one in six missing (junk stored behind).
struct AwkwardData {
    AwkwardData(std::mt19937& rng, int n, int f) : weights(f) {
        const double special[] = {0.0, -0.0, kInf, -kInf, kNaN, 1e300};
        std::vector<double> values(static_cast<std::size_t>(n) * f);
        std::vector<int> present(values.size());
        for (std::size_t x = 0; x < values.size(); ++x) {
            values[x] = rng() % 12 == 0 ? special[rng() % 6]
                                        : static_cast<double>(rng() % 4);
            present[x] = rng() % 6 != 0;
        }
        rows = RowPointerMatrix(n, f, values, present);
        columns = rows.transposed();
        for (double& w : weights) w = rng() % 5 == 0 ? 0.0 : 0.5 * (1 + rng() % 3);
    }
    lacuna::ItemView items(int transpose) const {
        const RowPointerMatrix& m = transpose ? columns : rows;
        return lacuna::ItemView(m.rows(), m.columns(), m.cdata(), m.cmask(),
                                transpose);
    }
    RowPointerMatrix rows{1, 1}, columns{1, 1};
    std::vector<double> weights;
};

TEST(LinkagePaths, SingleLinkageSweepMatchesPairByPair) {
    std::mt19937 rng(97531);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 2 + trial % 37, f = 1 + trial % 7;
        const AwkwardData data(rng, n, f);
        for (char metric : kSweptMetrics) {
            for (int transpose : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " metric "
                                                << metric << " transpose " << transpose);
                const DistanceMeasure swept(metric, data.weights.data(), f, n - 1);
                ASSERT_TRUE(swept.sweeps());
                const DistanceMeasure paired(metric, data.weights.data(), f, n - 1,
                                             ManyPath::pair_by_pair);
                const lacuna::ItemView items = data.items(transpose);
                expect_same_trees(lacuna::single_linkage(items, swept),
                                  lacuna::single_linkage(items, paired));
            }
        }
    }
}

TEST(LinkagePaths, CentroidSweepAndRowMinimaMatchThePlainPath) {
    std::mt19937 rng(86420);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 2 + trial % 45, f = 1 + trial % 5;
        const AwkwardData data(rng, n, f);
        for (char metric : kSweptMetrics) {
            for (int transpose : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " metric "
                                                << metric << " transpose " << transpose);
                const lacuna::ItemView items = data.items(transpose);
                const DistanceMeasure swept(metric, data.weights.data(), f, n - 1);
                const DistanceMeasure paired(metric, data.weights.data(), f, n - 1,
                                             ManyPath::pair_by_pair);
                lacuna::DistanceMatrix fast = lacuna::build_distance_matrix(items, swept);
                lacuna::DistanceMatrix plain = lacuna::build_distance_matrix(items, paired);
                expect_same_trees(
                    lacuna::centroid_linkage(items, swept, fast, lacuna::PairSearch::row_minima),
                    lacuna::centroid_linkage(items, paired, plain, lacuna::PairSearch::full_scan));
            }
        }
    }
}

}  // namespace
