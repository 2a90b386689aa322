// The matrix linkages find their closest pairs through cached row minima
// (rows whose minimum grew kept as bounds until needed) and make each
// join's changes in one pass over the rows; the trees must be bit for bit
// those of the full scan at every join with the join's steps one by one,
// also with many ties, signed zeros, infinities and values that are not
// numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numeric/distance_matrix.h"
#include "tree/linkage.h"
#include "tree/tree_test_support.h"
#include "support/tied_values.h"

namespace {

using lacuna::DistanceMatrix;
using lacuna::PairSearch;
using lacuna::Tree;
using lacuna_test::RowPointerMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expect_same_trees(const Tree& cached, const Tree& scanned) {
    ASSERT_TRUE(cached.ok());
    ASSERT_TRUE(scanned.ok());
    ASSERT_EQ(cached.size(), scanned.size());
    for (std::size_t k = 0; k < cached.size(); ++k) {
        EXPECT_EQ(cached[k].left, scanned[k].left) << "node " << k;
        EXPECT_EQ(cached[k].right, scanned[k].right) << "node " << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cached[k].distance),
                  std::bit_cast<std::uint64_t>(scanned[k].distance))
            << "node " << k;
    }
}

// Two identical matrices of entries drawn from a few values, so that ties
// abound; `specials` adds signed zeros, infinities and NaN.
struct MatrixTwins {
    DistanceMatrix cached, scanned;
};

MatrixTwins random_matrices(std::mt19937& rng, int n, bool specials) {
    const lacuna_test::TiedValueMix mix{.levels = {0.0, 1.0, 2.0, 2.0, 3.0, 4.5, 7.0, 7.0},
                                        .specials = {-0.0, 0.0, kNaN, kInf, -kInf, 1.0, 2.0, 3.0},
                                        .special_every = specials ? 4u : 0u};
    const auto n_entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
    const std::vector<double> drawn = lacuna_test::tied_values(rng, n_entries, mix).values;
    MatrixTwins twins{DistanceMatrix::allocate(n), DistanceMatrix::allocate(n)};
    std::size_t next = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j, ++next) twins.cached[i][j] = twins.scanned[i][j] = drawn[next];
    return twins;
}

// Rows and the rows' minima are scanned in blocks: the first minimum
// (signed zeros, infinities, NaN, the minimum repeated across blocks, a row
// of NaN or of infinities) is the one the full scan finds.  First one row
// of small values among rows of larger ones, then whole random matrices.
TEST(PairSearch, BlockScansFindTheFirstMinimum) {
    std::mt19937 rng(4242);
    const double values[] = {-0.0, 0.0, kNaN, kInf, 1.0, 1.0, 2.0};
    lacuna::ThreadTeam team(1);
    for (int trial = 0; trial < 400; ++trial) {
        const int row = 1 + trial % 40;
        const int n = row + 1 + trial % 3;
        DistanceMatrix d = DistanceMatrix::allocate(n);
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) d[i][j] = i == row ? 0.0 : 1e300;
        const int alphabet = 2 + trial % 6;  // a few start from NaN and infinity
        const int offset = trial % 5 == 0 ? 2 : 0;
        for (int j = 0; j < row; ++j) {
            d[row][j] = values[(offset + rng() % alphabet) % 7];
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << " row " << row);
        lacuna::RowMinima minima = lacuna::RowMinima::build(n, d.rows(), team);
        ASSERT_TRUE(minima);
        const lacuna::SlotPair cached = minima.closest(n);
        const lacuna::SlotPair scanned = lacuna::find_closest_pair(n, d.rows());
        EXPECT_EQ(cached.higher, scanned.higher);
        EXPECT_EQ(cached.lower, scanned.lower);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cached.distance),
                  std::bit_cast<std::uint64_t>(scanned.distance));
    }
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 2 + trial % 45;
        MatrixTwins twins = random_matrices(rng, n, trial % 2 == 0);
        SCOPED_TRACE(testing::Message() << "matrix trial " << trial << " n " << n);
        lacuna::RowMinima minima = lacuna::RowMinima::build(n, twins.cached.rows(), team);
        ASSERT_TRUE(minima);
        const lacuna::SlotPair cached = minima.closest(n);
        const lacuna::SlotPair scanned = lacuna::find_closest_pair(n, twins.scanned.rows());
        EXPECT_EQ(cached.higher, scanned.higher);
        EXPECT_EQ(cached.lower, scanned.lower);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cached.distance),
                  std::bit_cast<std::uint64_t>(scanned.distance));
    }
}

TEST(PairSearch, MaximumAndAverageMatchTheFullScan) {
    std::mt19937 rng(424242);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + trial % 70;
        const bool specials = trial % 3 == 0;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);
        MatrixTwins m = random_matrices(rng, n, specials);
        expect_same_trees(lacuna::maximum_linkage(n, m.cached, PairSearch::row_minima),
                          lacuna::maximum_linkage(n, m.scanned, PairSearch::full_scan));
        MatrixTwins a = random_matrices(rng, n, specials);
        expect_same_trees(lacuna::average_linkage(n, a.cached, PairSearch::row_minima),
                          lacuna::average_linkage(n, a.scanned, PairSearch::full_scan));
    }
}

// Larger matrices of distinct values: many rows whose minimum grows at a
// join and stays a bound for a while.
TEST(PairSearch, LargerMatricesMatchTheFullScan) {
    std::mt19937 rng(737373);
    std::uniform_real_distribution<double> uniform(0.0, 100.0);
    for (int trial = 0; trial < 6; ++trial) {
        const int n = 150 + 40 * trial;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);
        for (bool average : {false, true}) {
            MatrixTwins m{DistanceMatrix::allocate(n), DistanceMatrix::allocate(n)};
            for (int i = 1; i < n; ++i)
                for (int j = 0; j < i; ++j)
                    m.cached[i][j] = m.scanned[i][j] =
                        trial % 2 == 0 ? uniform(rng) : static_cast<double>(rng() % 50);
            if (average) {
                expect_same_trees(lacuna::average_linkage(n, m.cached, PairSearch::row_minima),
                                  lacuna::average_linkage(n, m.scanned, PairSearch::full_scan));
            } else {
                expect_same_trees(lacuna::maximum_linkage(n, m.cached, PairSearch::row_minima),
                                  lacuna::maximum_linkage(n, m.scanned, PairSearch::full_scan));
            }
        }
    }
}

// Centroid distances are recomputed from the profiles: small integer values
// (equal distances), gaps, and present values that are not numbers or
// infinite.
TEST(PairSearch, CentroidMatchesTheFullScan) {
    std::mt19937 rng(515151);
    const char metrics[] = {'b', 'e', 'c', 'k'};
    for (int trial = 0; trial < 120; ++trial) {
        const int n = 2 + trial % 50, f = 1 + trial % 3;
        const char metric = metrics[trial % 4];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n
                                        << " metric " << metric);
        std::vector<double> values(static_cast<std::size_t>(n) * f);
        std::vector<int> present(values.size());
        for (std::size_t x = 0; x < values.size(); ++x) {
            const unsigned r = rng() % 20;
            values[x] = r == 0 ? kNaN : r == 1 ? kInf : static_cast<double>(rng() % 4);
            present[x] = rng() % 6 != 0;
        }
        const RowPointerMatrix data(n, f, values, present);
        const std::vector<double> weights(f, 1.0);
        auto matrix = [&] {
            return lacuna::build_distance_matrix(n, f, data.cdata(), data.cmask(),
                                                 weights.data(), metric, 0);
        };
        DistanceMatrix cached = matrix(), scanned = matrix();
        const lacuna::ItemView items(n, f, data.cdata(), data.cmask(), 0);
        const lacuna::DistanceMeasure measure(metric, weights.data(), f);
        expect_same_trees(
            lacuna::centroid_linkage(items, measure, cached, PairSearch::row_minima),
            lacuna::centroid_linkage(items, measure, scanned, PairSearch::full_scan));
    }
}

}  // namespace
