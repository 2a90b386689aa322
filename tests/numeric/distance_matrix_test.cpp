/*
 * Checks the triangular distance matrix against the single-pair measure that defines its entries.
 * Small hand-worked matrices fix the shape, the empty results and the orientation; random matrices
 * with gaps, infinities and NaN are then built for each metric code and compared entry by entry
 * with the function from measure_of. The comparison is by bits, so a builder that sums in another
 * order or swaps the two items fails even when the numbers are close. The last test covers the
 * ownership of the row pointers.
 */
#include <gtest/gtest.h>

#include <limits>

#include <random>
#include <string>
#include <vector>

#include "numeric/distance.h"
#include "numeric/distance_matrix.h"
#include "support/row_pointer_matrix.h"
#include "support/measure.h"

namespace {

using lacuna::build_distance_matrix;
using lacuna::DistanceMatrix;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

// Includes 'Q', a code for which measure_kind has no kind of its own; distance_test.cpp expects
// such bytes to act as 'e'.
constexpr char kMetrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k', 'Q', 'E', 'q', 'B'};

// A triangle needs at least one pair, so 0 or 1 items give an object that tests false. What counts
// is the number of items, not of rows.
TEST(DistanceMatrix, FewerThanTwoItemsGiveNoMatrix) {
    RowPointerMatrix one_row(1, 3, {1, 2, 3});
    const double w[] = {1, 1, 1};
    EXPECT_FALSE(build_distance_matrix(1, 3, one_row.cdata(), one_row.cmask(),
                                       w, 'e', 0));
    EXPECT_FALSE(build_distance_matrix(0, 3, one_row.cdata(), one_row.cmask(),
                                       w, 'e', 0));
    // Three rows but one column: with transpose 1 the columns are the items, so this is again a
    // single item.
    RowPointerMatrix one_column(3, 1, {1, 2, 3});
    EXPECT_FALSE(build_distance_matrix(3, 1, one_column.cdata(),
                                       one_column.cmask(), w, 'c', 1));
    // The allocator refuses too small a count by itself, negative ones included.
    EXPECT_FALSE(DistanceMatrix::allocate(1));
    EXPECT_FALSE(DistanceMatrix::allocate(-4));
}

// The value is (4 + 9) / 2 = 6.5, the mean of the squared differences. Row 0 has no earlier item
// to pair with, so its pointer is null and must not be indexed; at() also takes the smaller index
// first.
TEST(DistanceMatrix, TwoItemsGiveOneDistance) {
    RowPointerMatrix m(2, 2, {1, 2, 3, 5});
    const double w[] = {1, 1};
    auto d = build_distance_matrix(2, 2, m.cdata(), m.cmask(), w, 'e', 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.item_count(), 2);
    EXPECT_EQ(d.rows()[0], nullptr);
    EXPECT_EQ(d[1][0], 6.5);
    EXPECT_EQ(d.at(0, 1), 6.5);
}

// transpose 1 on a 3 x 2 matrix: two items, the columns, over 3 features.
TEST(DistanceMatrix, TransposedItemsAreTheColumns) {
    RowPointerMatrix m(3, 2, {1, 2, 2, 4, 3, 9});
    const double w[] = {1, 1, 1};
    auto d = build_distance_matrix(3, 2, m.cdata(), m.cmask(), w, 'e', 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.item_count(), 2);
    EXPECT_EQ(d[1][0], (1.0 + 4.0 + 36.0) / 3.0);
}

// Every entry is the measure called with the later item first; rows apart
// in memory and transpose 2 give the same bits.
TEST(DistanceMatrix, EntriesAreTheMeasureWithTheLaterItemFirst) {
    // Set once some pair gives different bits in the two orders, which shows that the entry checks
    // below can detect a swap.
    bool saw_asymmetry = false;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        // Gives 3 to 8 items and 2 to 11 features.
        const int items = 3 + static_cast<int>(rng() % 6);
        const int features = 2 + static_cast<int>(rng() % 10);
        auto values = lacuna_test::random_values(
            rng, static_cast<std::size_t>(items) * features);
        lacuna_test::punch_gaps(rng, values, 0.15);
        std::vector<double> w;
        std::uniform_real_distribution<double> weight(0.1, 3.0);
        for (int k = 0; k < features; ++k) w.push_back(weight(rng));

        auto m = RowPointerMatrix::with_gaps(items, features, values);
        // Same values and gaps as m, with the seed passed as the extra argument that scatters the
        // rows in memory.
        auto scattered =
            RowPointerMatrix::with_gaps(items, features, values, 0.0, seed);
        auto t = m.transposed();
        for (char metric : kMetrics) {
            SCOPED_TRACE(std::string("metric ") + metric + " seed " +
                         std::to_string(seed));
            const auto measure = lacuna_test::measure_of(metric);
            auto d = build_distance_matrix(items, features, m.cdata(),
                                           m.cmask(), w.data(), metric, 0);
            auto ds = build_distance_matrix(items, features, scattered.cdata(),
                                            scattered.cmask(), w.data(), metric, 0);
            // Here the items are columns, so the two dimensions swap places: t has one row per
            // feature. The weights stay as they are, one per feature in both orientations.
            auto dt = build_distance_matrix(features, items, t.cdata(),
                                            t.cmask(), w.data(), metric, 2);
            ASSERT_TRUE(d && ds && dt);
            for (int i = 1; i < items; ++i) {
                for (int j = 0; j < i; ++j) {
                    const double forward = measure(features, m.cdata(), m.cdata(),
                                                   m.cmask(), m.cmask(),
                                                   w.data(), i, j, 0);
                    const double backward = measure(features, m.cdata(), m.cdata(),
                                                    m.cmask(), m.cmask(),
                                                    w.data(), j, i, 0);
                    saw_asymmetry |= !same_bits(forward, backward);
                    // Compared by bits because == would reject two equal NaNs and accept zeros of
                    // different sign.
                    ASSERT_TRUE(same_bits(d[i][j], forward));
                    ASSERT_TRUE(same_bits(ds[i][j], forward));
                    ASSERT_TRUE(same_bits(dt[i][j], forward));
                }
            }
        }
    }
    // Otherwise this test could not tell the two orders apart.
    EXPECT_TRUE(saw_asymmetry);
}

TEST(DistanceMatrix, SameBitsAsTheMeasureWithInfinitiesAndNotANumber) {
    // Present infinities and NaN make NaN distances, whose bits (sign
    // included) must be the measure's own.
    const double inf = std::numeric_limits<double>::infinity();
    // Six entries, matching the rng() % 6 that picks one below.
    const double odd[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(), 0.0, -0.0};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        const int items = 2 + static_cast<int>(rng() % 12);
        const int features = 1 + static_cast<int>(rng() % 12);
        std::vector<double> values = lacuna_test::random_values(
            rng, static_cast<std::size_t>(items) * features);
        // The mask is given explicitly here because a NaN has to count as a present value, while
        // with_gaps turns marked values into gaps.
        std::vector<int> present(values.size(), 1);
        for (std::size_t v = 0; v < values.size(); ++v) {
            // The two draws are independent, so an odd value may also end up masked, where it must
            // have no effect on the distance.
            if (rng() % 6 == 0) values[v] = odd[rng() % 6];
            if (rng() % 7 == 0) present[v] = 0;
        }
        const RowPointerMatrix m(items, features, values, present);
        std::vector<double> w(features, 1.5);
        for (char metric : kMetrics) {
            SCOPED_TRACE(std::string("metric ") + metric + " seed " +
                         std::to_string(seed));
            const auto measure = lacuna_test::measure_of(metric);
            auto d = build_distance_matrix(items, features, m.cdata(), m.cmask(),
                                           w.data(), metric, 0);
            ASSERT_TRUE(d);
            for (int i = 1; i < items; ++i) {
                for (int j = 0; j < i; ++j) {
                    ASSERT_TRUE(same_bits(d[i][j], measure(features, m.cdata(),
                                                           m.cdata(), m.cmask(),
                                                           m.cmask(), w.data(),
                                                           i, j, 0)))
                        << i << " " << j;
                }
            }
        }
    }
}

// After the move the source tests false and the target holds the very same row pointer, so nothing
// was copied. The later assignment replaces a matrix that b already owns, and the new item count
// must come with it.
TEST(DistanceMatrix, MoveHandsOverTheRows) {
    auto a = DistanceMatrix::allocate(4);
    ASSERT_TRUE(a);
    double** rows = a.rows();
    DistanceMatrix b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.rows(), rows);
    EXPECT_EQ(b.item_count(), 4);
    b = DistanceMatrix::allocate(3);
    EXPECT_EQ(b.item_count(), 3);
}

}  // namespace
