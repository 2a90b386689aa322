// Item weights: 1 / (1 + sum over neighbours nearer than the cutoff of
// (1 - d / cutoff) ^ exponent).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <vector>

#include "lacuna.h"
#include "support/row_pointer_matrix.h"
#include "support/lane_sets.h"
#include "numeric/weights.h"
#include "support/measure.h"

namespace {

using lacuna_test::RowPointerMatrix;

// Checks item weights from small worked cases up to bit-for-bit agreement. A table of one-feature
// cases pins the formula and its edges; the export is then compared with compute_weights, using
// one buffer that carries feature weights in and item weights out. A plain loop over pairs serves
// as the reference for a larger random matrix, which is run under each lane set for six metrics.
// The reference adds its terms in a fixed order, because changing that order could change the last
// bits.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Items of one feature under city-block, so d is the absolute difference.
struct WeightCase {
    const char* what;
    std::vector<double> items;
    // Neighbours must be strictly nearer than this, so a cutoff of 0 or below leaves each weight
    // at 1.
    double cutoff;
    double exponent;
    std::vector<double> expected;
};

// Two neighbours that each add 1 give 1 / (1 + 1 + 1).
const double kOneThird = 1.0 / 3.0;

// In the last case the distances are 1, 3 and 2 under a cutoff of 4, so the closenesses are 0.75,
// 0.25 and 0.5, each squared before it enters the sum.
const WeightCase kCases[] = {
    {"no neighbour; a distance equal to the cutoff does not count",
     {0, 2, 4}, 2.0, 1.0, {1, 1, 1}},
    {"identical pair, any exponent", {5, 5}, 1.0, 3.7, {0.5, 0.5}},
    {"exponent 0 counts neighbours", {0, 1, 2, 10}, 5.0, 0.0,
     {kOneThird, kOneThird, kOneThird, 1}},
    {"cutoff 0", {0, 0}, 0.0, 1.0, {1, 1}},
    {"negative cutoff", {0, 1}, -1.0, 1.0, {1, 1}},
    {"a distance that is not a number never counts", {0, kNaN}, 5.0, 1.0, {1, 1}},
    {"single item", {3}, 1.0, 1.0, {1}},
    {"closeness raised to the exponent", {0, 1, 3}, 4.0, 2.0,
     {1 / (1 + 0.75 * 0.75 + 0.25 * 0.25), 1 / (1 + 0.75 * 0.75 + 0.5 * 0.5),
      1 / (1 + 0.25 * 0.25 + 0.5 * 0.5)}},
};

TEST(ComputeWeights, WorkedCases) {
    for (const WeightCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.items.size());
        RowPointerMatrix m(n, 1, c.items);
        const double feature_weight = 1.0;
        const auto weights = lacuna::compute_weights(
            n, 1, m.cdata(), m.cmask(), &feature_weight, 0, 'b', c.cutoff, c.exponent);
        ASSERT_TRUE(weights.ok());
        // The size is asserted first because the loop below indexes both sequences up to n.
        ASSERT_EQ(weights.size(), c.expected.size());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(weights[i], c.expected[i], 1e-15);
    }
}

// The export reads feature_count feature weights and writes exactly
// item_count item weights; the rest of the buffer keeps its values.
TEST(CalculateWeightsExport, WritesOneWeightPerItemOnly) {
    const std::vector<double> values{0.0, 0.1, 0.2, 0.3, 0.4,  //
                                     0.1, 0.1, 0.3, 0.2, 0.5,  //
                                     3.0, 2.0, 2.5, 2.0, 2.0};
    AdjustOptions none{0, 0, 0, 0};
    for (int transpose : {0, 1}) {
        SCOPED_TRACE(transpose);
        RowPointerMatrix m(3, 5, values);
        const int item_count = transpose ? 5 : 3;
        // Five weights cover both directions: with transpose 1 there are only three features, so
        // the last two are not feature weights for that call.
        const std::vector<double> feature_weights{1.0, 0.5, 2.0, 0.25, 4.0};
        const auto expected = lacuna::compute_weights(
            3, 5, m.cdata(), m.cmask(), feature_weights.data(), transpose, 'b', 1.0, 1.5);
        ASSERT_TRUE(expected.ok());

        // The buffer starts as the feature weights and ends as the item weights. With transpose 0
        // it gets three results, and entries 3 and 4 must still read 0.25 and 4.0.
        std::vector<double> buffer = feature_weights;
        EXPECT_EQ(CLibCalculate_weights(3, 5, m.data(), m.mask(), buffer.data(),
                                        transpose, 'b', 1.0, 1.5, &none, &none),
                  1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(buffer[i], i < item_count ? expected[i] : feature_weights[i]) << i;
        }
    }

    // No items: nothing computed or written, still success.
    double untouched = 8.5;
    EXPECT_EQ(CLibCalculate_weights(0, 4, nullptr, nullptr, &untouched, 0, 'e', 1.0,
                                    1.0, &none, &none),
              1);
    EXPECT_EQ(untouched, 8.5);
}

// Weights are computed from the adjusted data: log2 of 1, 2, 8, 128 is
// 0, 1, 3, 7, where within 2.5 only 0-1 and 1-3 are neighbours.
TEST(CalculateWeightsExport, AdjustsTheDataFirst) {
    RowPointerMatrix m(4, 1, {1, 2, 8, 128});
    // Only the first entry is a feature weight; the other three are room for the remaining item
    // weights.
    std::vector<double> buffer{1.0, 0.0, 0.0, 0.0};
    AdjustOptions log_rows{1, 0, 0, 0}, none{0, 0, 0, 0};
    EXPECT_EQ(CLibCalculate_weights(4, 1, m.data(), m.mask(), buffer.data(), 0, 'b',
                                    2.5, 0.0, &log_rows, &none),
              1);
    // Exponent 0 makes each neighbour add exactly 1. The item at 1 has neighbours at 0 and 3,
    // giving 1/3; the item at 7 is 4 away from the nearest one and keeps 1.
    EXPECT_EQ(buffer, (std::vector<double>{0.5, 1.0 / 3.0, 0.5, 1.0}));
}

}  // namespace

namespace {

// The weights as the loop over pairs defines them, one distance at a time.
std::vector<double> weights_pair_by_pair(const RowPointerMatrix& m, const double* w,
                                         char metric, double cutoff, double exponent) {
    const int n = m.rows();
    std::vector<double> sums(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // Item k got its 1 on its own earlier turn, so each sum starts from 1 and then takes its
        // neighbours in index order.
        sums[i] += 1.0;
        for (int k = 0; k < i; ++k) {
            const double d = lacuna_test::pair_distance(metric, m.columns(), m.cdata(), m.cdata(),
                                                        m.cmask(), m.cmask(), w, i, k, 0);
            // The comparison is false for a NaN distance and for one equal to the cutoff, so
            // neither reaches the logarithm.
            if (cutoff > d) {
                // The power is taken through exp and log, not std::pow, which may round
                // differently and break the bit comparison.
                const double t = std::exp(exponent * std::log(1.0 - d / cutoff));
                sums[i] += t;
                sums[k] += t;
            }
        }
    }
    for (double& s : sums) s = 1.0 / s;
    return sums;
}

TEST(ComputeWeights, EveryLaneSetGivesThePairByPairBits) {
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    // Both sizes are odd, so stepping by 2, 4 or 8 lanes leaves a remainder to handle.
    const int rows = 57, columns = 9;
    std::vector<double> values;
    std::vector<int> present;
    for (int i = 0; i < rows * columns; ++i) {
        // About one value in 40 is infinite. The others are rounded to quarters between -2 and 2,
        // which gives the rank metrics many ties.
        values.push_back(rng() % 40 == 0 ? std::numeric_limits<double>::infinity()
                                         : std::round(uniform(rng) * 4.0) / 4.0);
        present.push_back(rng() % 8 == 0 ? 0 : 1);
    }
    const RowPointerMatrix m(rows, columns, values, present);
    std::vector<double> w(columns, 1.0);
    // One unequal weight makes a result that ignored the feature weights differ.
    w[3] = 0.4;
    for (char metric : {'e', 'b', 'c', 'u', 's', 'k'}) {
        const std::vector<double> want = weights_pair_by_pair(m, w.data(), metric, 0.9, 1.3);
        lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
            const auto got = lacuna::compute_weights(rows, columns, m.cdata(), m.cmask(), w.data(),
                                                     0, metric, 0.9, 1.3);
            // A failed assertion here leaves only the lambda, so later lane sets and metrics still
            // run.
            ASSERT_TRUE(got);
            for (int i = 0; i < rows; ++i) {
                // Comparing bit patterns tells apart results that differ only in the last place.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
                    << metric << " item " << i;
            }
        });
    }
}

}  // namespace
