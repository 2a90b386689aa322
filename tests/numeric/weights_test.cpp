// Item weights: 1 / (1 + sum over neighbours nearer than the cutoff of
// (1 - d / cutoff) ^ exponent).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lacuna.h"
#include "support/row_pointer_matrix.h"
#include "numeric/weights.h"

namespace {

using lacuna_test::RowPointerMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Items of one feature under city-block, so d is the absolute difference.
struct WeightCase {
    const char* what;
    std::vector<double> items;
    double cutoff;
    double exponent;
    std::vector<double> expected;
};

const double kOneThird = 1.0 / 3.0;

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
        const std::vector<double> feature_weights{1.0, 0.5, 2.0, 0.25, 4.0};
        const auto expected = lacuna::compute_weights(
            3, 5, m.cdata(), m.cmask(), feature_weights.data(), transpose, 'b', 1.0, 1.5);
        ASSERT_TRUE(expected.ok());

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
    std::vector<double> buffer{1.0, 0.0, 0.0, 0.0};
    AdjustOptions log_rows{1, 0, 0, 0}, none{0, 0, 0, 0};
    EXPECT_EQ(CLibCalculate_weights(4, 1, m.data(), m.mask(), buffer.data(), 0, 'b',
                                    2.5, 0.0, &log_rows, &none),
              1);
    EXPECT_EQ(buffer, (std::vector<double>{0.5, 1.0 / 3.0, 0.5, 1.0}));
}

}  // namespace
