/*
 * Checks CLibClusterdistance, which reduces two lists of item numbers to one distance under five
 * definitions, against hand-worked values, the transposed layout and the plain one-pair measure.
 * Every call goes through group_distance(), which supplies unit weights and the adjustment
 * options. The error tests fix an order that callers can observe: the data are adjusted first,
 * then the groups are checked (-1), then the method letter (-2).
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "lacuna.h"
#include "numeric/distance.h"
#include "partition/partition_fixtures.h"
#include "support/measure.h"

namespace {

using lacuna_test::kMissing;
using lacuna_test::RowPointerMatrix;

// Items 0..3 complete; items 4 and 5 lack feature 0.
const std::vector<double> kValues = {
    0, 0,  //
    1, 0,  //
    4, 4,  //
    5, 6,  //
    kMissing, 3,  //
    kMissing, 5,
};

// The item lists and row options are copies, so their addresses can be handed to the call without
// exposing the caller's objects. The matrix is a reference, which lets a test inspect what the
// adjustment did to it.
double group_distance(RowPointerMatrix& m, std::vector<int> items1,
                      std::vector<int> items2, char method, char metric = 'e',
                      int transpose = 0, AdjustOptions row_adjust = {}) {
    // One weight per feature: features are the columns when items are rows, and the rows
    // otherwise.
    std::vector<double> weights(transpose == 0 ? m.columns() : m.rows(), 1.0);
    AdjustOptions column_adjust = lacuna_test::no_adjustment();
    return CLibClusterdistance(m.rows(), m.columns(), m.data(), m.mask(),
                               weights.data(), static_cast<int>(items1.size()),
                               static_cast<int>(items2.size()), items1.data(),
                               items2.data(), metric, method, transpose,
                               &row_adjust, &column_adjust);
}

TEST(ClusterDistance, FiveDefinitionsOnSmallGroups) {
    // Euclidean here is the mean of squared differences over shared
    // features: d(0,2) = 16, d(0,3) = 30.5, d(1,2) = 12.5, d(1,3) = 26.
    struct Case {
        std::vector<int> items1, items2;
        char method;
        double expected;
    };
    // The letters show their meaning on the first group pair: 's' is the smallest pair distance,
    // 'x' the largest, 'v' the mean of all pairs, (16 + 30.5 + 12.5 + 26) / 4 = 21.25. 'a' and 'm'
    // compare the groups' means and medians instead. With only feature 1 shared, the sum is
    // divided by one feature: items 4 and 5 have mean 4 there, giving 16 against item 0.
    const Case cases[] = {
        {{0, 1}, {2, 3}, 's', 12.5},
        {{0, 1}, {2, 3}, 'x', 30.5},
        {{0, 1}, {2, 3}, 'v', 85.0 / 4},
        {{0, 1}, {2, 3}, 'a', (16.0 + 25.0) / 2},  // (0.5, 0) to (4.5, 5)
        {{0, 1}, {2, 3}, 'm', (16.0 + 25.0) / 2},
        // A repeated entry weighs its item twice.
        {{0, 1, 1}, {2}, 'a', ((4 - 2.0 / 3) * (4 - 2.0 / 3) + 16) / 2},
        {{0, 1, 1}, {2}, 'm', (9.0 + 16.0) / 2},  // median (1, 0)
        {{0, 1, 1}, {2}, 'v', (16.0 + 12.5 + 12.5) / 3},
        {{0, 1, 1}, {2}, 's', 12.5},
        {{0, 1, 1}, {2}, 'x', 16.0},
        // Feature 0 missing in all of the first group: centroid mask 0
        // there, so only feature 1 counts.
        {{4, 5}, {0}, 'a', 16.0},
        {{4, 5}, {0}, 'm', 16.0},
        {{4, 5}, {0}, 'v', (9.0 + 25.0) / 2},
        // A list longer than the number of items fits the median scratch.
        {{0, 0, 0, 0, 0, 0, 0, 1}, {2}, 'm', 16.0},
    };
    for (const Case& c : cases) {
        // The fresh matrix for each case keeps one call's changes to the data from reaching the
        // next.
        auto m = RowPointerMatrix::with_gaps(6, 2, kValues, 1e300, 3);
        EXPECT_NEAR(group_distance(m, c.items1, c.items2, c.method), c.expected, 1e-12)
            << c.method << " " << c.items1.size();
    }
}

TEST(ClusterDistance, ItemsAsColumnsGiveTheSameBits) {
    auto by_rows = RowPointerMatrix::with_gaps(6, 2, kValues, 1e300);
    auto by_columns = by_rows.transposed();
    for (char method : {'a', 'm', 's', 'x', 'v'}) {
        for (char metric : {'e', 'b', 'c'}) {
            // Each list mixes complete items with one lacking feature 0, so missing values are met
            // in both layouts. Equal bits, not a tolerance, require the arithmetic to run in the
            // same order whichever way the items lie.
            const double expected = group_distance(by_rows, {0, 4, 1}, {2, 5, 3}, method, metric);
            for (int transpose : {1, 2}) {
                EXPECT_TRUE(lacuna_test::same_bits(
                    group_distance(by_columns, {0, 4, 1}, {2, 5, 3}, method, metric, transpose),
                    expected))
                    << method << metric << transpose;
            }
        }
    }
}

TEST(ClusterDistance, OneItemAgainstItselfIsItsSelfDistance) {
    std::mt19937 rng(11);
    auto values = lacuna_test::random_values(rng, 5 * 6);
    RowPointerMatrix m(5, 6, values);
    const std::vector<double> weights(6, 1.0);
    for (char metric : {'e', 'b', 'c', 'u', 's', 'k'}) {
        // The expected value comes from the measure itself, not from an assumed 0, since rounding
        // or the metric's definition may give something else. With one item in each list every
        // method comes down to this single pair.
        const double self = lacuna_test::measure_of(metric)(
            6, m.cdata(), m.cdata(), m.cmask(), m.cmask(), weights.data(), 3, 3, 0);
        for (char method : {'a', 'm', 's', 'x', 'v'}) {
            EXPECT_TRUE(lacuna_test::same_bits(group_distance(m, {3}, {3}, method, metric), self))
                << method << metric;
        }
    }
}

TEST(ClusterDistance, BadGroupsBeforeUnknownMethod) {
    struct Case {
        std::vector<int> items1, items2;
        char method;
        double expected;
    };
    // Where a bad list meets the unknown method 'z', -1 must win; -2 appears only once both lists
    // are valid. Item 6 is one past the last of the six items, and an empty list on either side is
    // as bad as an index out of range.
    const Case cases[] = {
        {{}, {1}, 'z', -1.0},     {{0}, {}, 'a', -1.0},
        {{0, 6}, {1}, 'z', -1.0}, {{0}, {1, -1}, 's', -1.0},
        {{0}, {1}, 'z', -2.0},    {{0}, {1}, 'A', -2.0},
        {{0}, {1}, 'S', -2.0},
    };
    for (const Case& c : cases) {
        auto m = RowPointerMatrix::with_gaps(6, 2, kValues, 1e300);
        EXPECT_EQ(group_distance(m, c.items1, c.items2, c.method), c.expected) << c.method;
    }
}

TEST(ClusterDistance, AdjustsTheDataEvenForBadGroups) {
    auto m = RowPointerMatrix::with_gaps(6, 2, kValues, 1e300);
    // The first list is empty, yet the log transform must already have been applied to the whole
    // matrix.
    EXPECT_EQ(group_distance(m, {}, {1}, 'a', 'e', 0, AdjustOptions{1, 0, 0, 0}), -1.0);
    EXPECT_NEAR(m.at(3, 0), std::log2(5.0), 1e-12);
    EXPECT_EQ(m.present(0, 0), 0);  // log of 0: now missing
}

}  // namespace
