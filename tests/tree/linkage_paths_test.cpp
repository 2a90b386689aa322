// The linkages' fast paths give the trees of their plain paths, bit for
// bit: single linkage measured through the sweep of one item against many
// or pair by pair; centroid linkage with its profiles swept after each
// join, cached row minima and one pass over the rows, or measured pair by
// pair with the full scan and the join's steps one by one; the profile
// linkages from data (centroid, median, Ward) with their profiles packed
// into panels or measured pair by pair; the matrix
// linkages with each join's pass and the sweeps split over 1, 2 or 7
// threads.  Awkward values
// (ties, signed zeros, infinities, present NaN), gaps, zero weights, both
// orientations.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "support/lane_sets.h"
#include "support/row_pointer_matrix.h"
#include "support/tied_values.h"
#include "tree/build_tree.h"
#include "tree/cluster_joins.h"
#include "tree/generic_linkage.h"
#include "tree/linkage.h"
#include "tree/measure_team.h"
#include "tree/nearest_neighbor_chain.h"
#include "tree/profile_clusters.h"
#include "tree/slot_names.h"

namespace {

using lacuna::DistanceMeasure;
using lacuna::ManyPath;
using lacuna::Tree;
using lacuna_test::RowPointerMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const char kSweptMetrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 'E', 'q', 'B'};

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
// With `signed_counts` the mask holds +1 or -1 where present (any nonzero
// int is present): profile counts then cancel to 0 in some joins, and a
// cluster loses a feature its parts had.
struct AwkwardData {
    AwkwardData(std::mt19937& rng, int n, int f, bool signed_counts = false) : weights(f) {
        const lacuna_test::TiedValueMix mix{.levels = {0, 1, 2, 3},
                                            .specials = {0.0, -0.0, kInf, -kInf, kNaN, 1e300},
                                            .special_every = 12,
                                            .missing_every = 6};
        lacuna_test::TiedValues drawn =
            lacuna_test::tied_values(rng, static_cast<std::size_t>(n) * f, mix);
        if (signed_counts) {
            for (int& present : drawn.present) present *= rng() % 2 == 0 ? 1 : -1;
        }
        rows = RowPointerMatrix(n, f, drawn.values, drawn.present);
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

// The swept measures (Spearman included) query the items packed into
// panels, under each lane set.
TEST(LinkagePaths, SingleLinkageSweepMatchesPairByPair) {
    std::mt19937 rng(97531);
    const char metrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 'E', 'q', 'B', 's'};
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 2 + trial % 37, f = 1 + trial % 7;
        const AwkwardData data(rng, n, f);
        for (char metric : metrics) {
            for (int transpose : {0, 1}) {
                const DistanceMeasure swept(metric, data.weights.data(), f, n - 1);
                ASSERT_EQ(swept.path(), ManyPath::sweep);
                const DistanceMeasure paired(metric, data.weights.data(), f, n - 1,
                                             ManyPath::pair_by_pair);
                const lacuna::ItemView items = data.items(transpose);
                const Tree plain = lacuna::single_linkage(items, paired);
                SCOPED_TRACE(testing::Message() << "trial " << trial << " metric " << metric
                                                << " transpose " << transpose);
                lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                    expect_same_trees(lacuna::single_linkage(items, swept), plain);
                });
            }
        }
    }
}

// Euclidean single linkage works on the squares and roots only the
// heights: where two different squares have one root (1.5625 and 1.5625 +
// 2^-52 both have 1.25), the tree is still that of the roots.  Each case
// in every order of its items, and items drawn from values that make many
// such squares, against the same measure pair by pair, on 1, 2 and 7
// threads.
void expect_single_linkage_of_the_roots(const lacuna::ItemView& items,
                                        const std::vector<double>& weights) {
    const int n = items.item_count(), f = items.feature_count();
    const DistanceMeasure swept('E', weights.data(), f, n - 1);
    const DistanceMeasure paired('E', weights.data(), f, n - 1, ManyPath::pair_by_pair);
    const Tree plain = lacuna::single_linkage(items, paired);
    lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
        for (std::size_t threads : {1u, 2u, 7u}) {
            const lacuna::MeasureTeam helpers('E', weights.data(), f, n - 1, threads - 1, 1);
            expect_same_trees(lacuna::single_linkage(items, swept, helpers), plain);
        }
    });
}

TEST(LinkagePaths, SingleLinkageOnSquaresKeepsTiesOfTheRoots) {
    const double t = 0x1p-26;  // t^2 = 2^-52, one ulp of 1.5625
    const std::vector<std::vector<double>> cases = {
        // A, then B and C at squares 1.5625 and 1.5625 + 2^-52 from it.
        {0, 0, 1.25, 0, -1.25, t},
        {0, 0, -1.25, t, 1.25, 0},
        // Four items around one, two pairs of tied roots, a zero distance.
        {0, 0, 1.25, 0, -1.25, t, 0, -1.25, 0, 0},
        // Squares far below 1 and far above it, with the same relation.
        {0, 0, 1.25e-150, 0, -1.25e-150, t * 1e-150, 1.25e140, 0, -1.25e140, t * 1e140},
    };
    const std::vector<double> weights{1.0, 1.0};
    for (const auto& values : cases) {
        const int n = static_cast<int>(values.size()) / 2;
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        do {
            std::vector<double> permuted;
            for (int i : order) {
                permuted.push_back(values[2 * i]);
                permuted.push_back(values[2 * i + 1]);
            }
            const RowPointerMatrix data(n, 2, permuted);
            expect_single_linkage_of_the_roots(
                lacuna::ItemView(n, 2, data.cdata(), data.cmask(), 0), weights);
        } while (std::next_permutation(order.begin(), order.end()));
    }
    std::mt19937 rng(1357);
    const double pool[] = {0.0, 1.25, -1.25, 2.5, t, 2 * t, 3 * t, 1.0, 0.75};
    for (int trial = 0; trial < 6; ++trial) {
        const int n = 40 + 30 * trial, f = 2 + trial % 2;
        std::vector<double> values(static_cast<std::size_t>(n) * f);
        std::vector<int> present(values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = pool[rng() % 9];
            present[k] = trial < 3 || rng() % 10 != 0;
        }
        const RowPointerMatrix data(n, f, values, present);
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        expect_single_linkage_of_the_roots(
            lacuna::ItemView(n, f, data.cdata(), data.cmask(), 0), std::vector<double>(f, 1.0));
    }
}

TEST(LinkagePaths, CentroidSweepAndRowMinimaMatchThePlainPath) {
    std::mt19937 rng(86420);
    // 40 trials with counts of 1, then 40 with counts of +1 and -1.
    for (int trial = 0; trial < 80; ++trial) {
        const int n = 2 + trial % 40, f = 1 + trial % 5;
        const AwkwardData data(rng, n, f, trial >= 40);
        for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 'E', 's'}) {
            for (int transpose : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " metric "
                                                << metric << " transpose " << transpose);
                const lacuna::ItemView items = data.items(transpose);
                const DistanceMeasure swept(metric, data.weights.data(), f, n - 1);
                const DistanceMeasure paired(metric, data.weights.data(), f, n - 1,
                                             ManyPath::pair_by_pair);
                lacuna::DistanceMatrix plain = lacuna::build_distance_matrix(items, paired);
                const Tree plain_tree =
                    lacuna::centroid_linkage(items, paired, plain, lacuna::PairSearch::full_scan);
                // The profiles packed into panels, complete ones first,
                // repacked after each join.
                lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                    lacuna::DistanceMatrix fast = lacuna::build_distance_matrix(items, swept);
                    expect_same_trees(lacuna::centroid_linkage(items, swept, fast,
                                                               lacuna::PairSearch::row_minima),
                                      plain_tree);
                });
            }
        }
    }
}

// The joins of the profile linkages from data, by the generic algorithm
// (and for Ward also the chain); empty when memory ran out.
std::vector<lacuna::ClusterJoin> profile_joins(const lacuna::ItemView& items,
                                               const DistanceMeasure& measure,
                                               lacuna::ProfileLinkage linkage, bool chain) {
    const int n = items.item_count();
    lacuna::SlotNames names = lacuna::SlotNames::identity(n);
    const lacuna::MeasureTeam helpers;
    lacuna::ThreadTeam team(1);
    lacuna::ProfileClusters clusters(items, measure, linkage, names, helpers, team);
    std::vector<lacuna::ClusterJoin> joins(static_cast<std::size_t>(n) - 1);
    if (!names || !clusters.ok()) return {};
    const lacuna::Status status =
        chain ? lacuna::nearest_neighbor_chain(clusters, names, joins.data())
              : lacuna::generic_linkage(clusters, names, joins.data());
    if (status != lacuna::Status::ok) return {};
    return joins;
}

// The packed profiles (in item order for the first pass, complete ones
// first after it) give every join of the profiles measured pair by pair.
TEST(LinkagePaths, ProfileLinkagesPanelsMatchPairByPair) {
    using lacuna::ProfileLinkage;
    std::mt19937 rng(24680);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 2 + trial % 41, f = 1 + trial % 6;
        const AwkwardData data(rng, n, f);
        for (char metric : {'e', 'b', 'E', 'q', 'B'}) {
            for (auto linkage :
                 {ProfileLinkage::centroid, ProfileLinkage::median, ProfileLinkage::ward}) {
                const lacuna::ItemView items = data.items(trial % 2);
                const DistanceMeasure swept(metric, data.weights.data(), f, n);
                ASSERT_EQ(swept.path(), ManyPath::sweep);
                const DistanceMeasure paired(metric, data.weights.data(), f, n,
                                             ManyPath::pair_by_pair);
                for (bool chain : {false, true}) {
                    if (chain && linkage != ProfileLinkage::ward) continue;
                    SCOPED_TRACE(testing::Message()
                                 << "trial " << trial << " metric " << metric << " linkage "
                                 << static_cast<int>(linkage) << " chain " << chain);
                    const auto plain = profile_joins(items, paired, linkage, chain);
                    ASSERT_EQ(plain.size(), static_cast<std::size_t>(n) - 1);
                    lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                        const auto fast = profile_joins(items, swept, linkage, chain);
                        ASSERT_EQ(fast.size(), plain.size());
                        for (std::size_t k = 0; k < fast.size(); ++k) {
                            EXPECT_EQ(fast[k].kept, plain[k].kept) << "join " << k;
                            EXPECT_EQ(fast[k].absorbed, plain[k].absorbed) << "join " << k;
                            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k].height),
                                      std::bit_cast<std::uint64_t>(plain[k].height))
                                << "join " << k;
                        }
                    });
                }
            }
        }
    }
}

// Parts of a few rows, so that small matrices are split too.
TEST(LinkagePaths, PassSplitOverThreadsGivesTheSameTree) {
    std::mt19937 rng(1357);
    for (int n : {30, 170, 301}) {
        const int f = 3;
        const AwkwardData data(rng, n, f);
        const lacuna::ItemView items = data.items(0);
        for (char metric : {'e', 'c'}) {
            const DistanceMeasure measure(metric, data.weights.data(), f, n - 1);
            const auto matrix = [&] { return lacuna::build_distance_matrix(items, measure); };
            for (char method : {'m', 'a', 'c'}) {
                auto tree = [&](lacuna::PairSearch search, std::size_t threads) {
                    lacuna::DistanceMatrix distances = matrix();
                    const lacuna::PassThreads pass{threads, 4};
                    return method == 'm' ? lacuna::maximum_linkage(n, distances, search, pass)
                           : method == 'a'
                               ? lacuna::average_linkage(n, distances, search, pass)
                               : lacuna::centroid_linkage(items, measure, distances, search, pass);
                };
                const Tree plain = tree(lacuna::PairSearch::full_scan, 1);
                for (std::size_t threads : {1u, 2u, 7u}) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " metric " << metric
                                                    << " method " << method << " threads "
                                                    << threads);
                    expect_same_trees(tree(lacuna::PairSearch::row_minima, threads), plain);
                }
            }
        }
    }
}

// Sweeps split over 1, 2 or 7 threads, parts of a few items, each part
// measured by a measure of its own (the rank measures' scratch included).
TEST(LinkagePaths, SweepsSplitOverThreadsGiveTheSameTree) {
    std::mt19937 rng(2468);
    for (int n : {25, 160}) {
        const int f = 4;
        const AwkwardData data(rng, n, f);
        for (int transpose : {0, 1}) {
            for (char metric : {'e', 'b', 'c', 'u', 's', 'k'}) {
                const lacuna::ItemView items = data.items(transpose);
                const DistanceMeasure swept(metric, data.weights.data(), f, n - 1);
                const DistanceMeasure paired(metric, data.weights.data(), f, n - 1,
                                             ManyPath::pair_by_pair);
                const Tree single = lacuna::single_linkage(items, paired);
                lacuna::DistanceMatrix plain_matrix = lacuna::build_distance_matrix(items, paired);
                const Tree centroid = lacuna::centroid_linkage(items, paired, plain_matrix,
                                                               lacuna::PairSearch::full_scan);
                for (std::size_t threads : {1u, 2u, 7u}) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " metric " << metric
                                                    << " transpose " << transpose
                                                    << " threads " << threads);
                    const lacuna::MeasureTeam helpers(metric, data.weights.data(), f, n - 1,
                                                      threads - 1, 3);
                    ASSERT_EQ(helpers.thread_count(), threads);
                    expect_same_trees(lacuna::single_linkage(items, swept, helpers), single);
                    lacuna::DistanceMatrix fast = lacuna::build_distance_matrix(items, swept);
                    expect_same_trees(lacuna::centroid_linkage(items, swept, fast,
                                                               lacuna::PairSearch::row_minima,
                                                               {threads, 4}, helpers),
                                      centroid);
                }
            }
        }
    }
}

// The matrix build_tree fills, its rows split over the host's threads:
// every entry as the one-thread fill gives it, in both orientations.
TEST(LinkagePaths, MatrixFilledOverThreadsHasTheSameEntries) {
    std::mt19937 rng(3579);
    const int n = 90, f = 5;
    const AwkwardData data(rng, n, f);
    for (int transpose : {0, 1}) {
        const lacuna::ItemView items = data.items(transpose);
        for (char metric : {'e', 'c', 's'}) {
            const DistanceMeasure measure(metric, data.weights.data(), f, n - 1);
            const lacuna::DistanceMatrix one = lacuna::build_distance_matrix(items, measure);
            for (int threads : {2, 7}) {
                SCOPED_TRACE(testing::Message() << "metric " << metric << " transpose "
                                                << transpose << " threads " << threads);
                lacuna::DistanceMatrix split = lacuna::DistanceMatrix::allocate(n);
                lacuna::set_thread_count(threads);
                lacuna::fill_distance_matrix(items, measure, split.rows());
                lacuna::set_thread_count(1);
                for (int i = 1; i < n; ++i)
                    for (int j = 0; j < i; ++j)
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(split[i][j]),
                                  std::bit_cast<std::uint64_t>(one[i][j]))
                            << i << ", " << j;
            }
        }
    }
}

// The whole build under the host's thread setting, large enough for the
// default parts.
TEST(LinkagePaths, BuildTreeSameForAnyThreadSetting) {
    std::mt19937 rng(8642);
    const int n = 1100, f = 3;
    const AwkwardData data(rng, n, f);
    for (char method : {'s', 'm', 'a', 'c'}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        auto tree = [&](int threads) {
            lacuna::set_thread_count(threads);
            Tree t;
            EXPECT_EQ(lacuna::build_tree(n, f, data.rows.cdata(), data.rows.cmask(),
                                         data.weights.data(), 0, 'e',
                                         lacuna::linkage_method_of(method).value(), t),
                      lacuna::Status::ok);
            lacuna::set_thread_count(1);
            return t;
        };
        const Tree one = tree(1);
        for (int threads : {2, 7}) expect_same_trees(tree(threads), one);
    }
}

}  // namespace

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Quiet NaNs told apart by sign and payload.
const double kOwnNaN = std::bit_cast<double>(std::uint64_t{0xfff8000000000123});
const double kOtherNaN = std::bit_cast<double>(std::uint64_t{0x7ff8000000000456});

// Where the two parts of a join both carry NaN, the part kept in the lower
// slot gives the joined value its NaN, on every path.
TEST(LinkagePaths, KeptPartsNaNSurvivesAJoin) {
    for (auto search : {lacuna::PairSearch::row_minima, lacuna::PairSearch::full_scan}) {
        // Join (1, 0) first; slot 0 keeps D(2, 0), slot 1 brings D(2, 1).
        lacuna::DistanceMatrix d = lacuna::DistanceMatrix::allocate(3);
        d[1][0] = 1.0;
        d[2][0] = kOwnNaN;
        d[2][1] = kOtherNaN;
        const Tree tree = lacuna::average_linkage(3, d, search);
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(bits(tree[1].distance), bits(kOwnNaN));
    }
    // Profiles: items 0 and 1 (present NaNs) join first, at the NaN of
    // entry (1, 0); the joined profile keeps item 0's NaN, which then comes
    // out of its Euclidean distance to item 2.
    const RowPointerMatrix data(3, 1, {kOwnNaN, kOtherNaN, 5.0});
    const std::vector<double> weights{1.0};
    const lacuna::ItemView items(3, 1, data.cdata(), data.cmask(), 0);
    for (int width : {0, 2}) {
        for (auto search : {lacuna::PairSearch::row_minima, lacuna::PairSearch::full_scan}) {
            const DistanceMeasure measure('e', weights.data(), 1, width);
            lacuna::DistanceMatrix d = lacuna::build_distance_matrix(items, measure);
            const Tree tree = lacuna::centroid_linkage(items, measure, d, search);
            ASSERT_TRUE(tree.ok());
            EXPECT_EQ(bits(tree[1].distance), bits(kOwnNaN)) << "width " << width;
        }
    }
}

}  // namespace
