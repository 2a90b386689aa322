/*
 * Checks that the different ways of counting Kendall's concordant, discordant and tied pairs
 * agree. The double loop of kendall_counts_by_pairs is the reference on random items; the
 * dispatcher, the count over gathered pairs and the merge-sort count must match it, and the
 * distance for metric 'k' must have the bits computed from its counts. A second test sets the sort
 * against the gathered-pair count on long ties and reversals, and a third uses counts worked out
 * by hand. The sorting count needs a buffer as long as the pairs and is given no NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/distance.h"
#include "numeric/kendall_counts.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"
#include "support/tied_values.h"

namespace {

using lacuna::KendallCounts;
using lacuna::ValuePair;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// EXPECT rather than ASSERT lets one failure report every count that differs, under the caller's
// trace.
void expect_same_counts(const KendallCounts& a, const KendallCounts& b) {
    EXPECT_EQ(a.any_pair, b.any_pair);
    EXPECT_EQ(a.concordant, b.concordant);
    EXPECT_EQ(a.discordant, b.discordant);
    EXPECT_EQ(a.ties_x_only, b.ties_x_only);
    EXPECT_EQ(a.ties_y_only, b.ties_y_only);
}

// 1 - tau-b from counts, as the measure defines it.
double distance_from(const KendallCounts& c) {
    if (!c.any_pair) return 0.0;
    // nx leaves out the comparisons tied in y, and ny those tied in x; ties in both are in
    // neither. With 2 concordant, 0 discordant and 1 tied in x only, nx is 3, ny is 2 and the
    // distance is 1 - 2 / sqrt(6), about 0.18.
    const double nx =
        static_cast<double>(c.concordant + c.discordant + c.ties_x_only);
    const double ny =
        static_cast<double>(c.concordant + c.discordant + c.ties_y_only);
    // A zero here means one side never varies; returning 1 first avoids dividing zero by zero.
    if (nx == 0.0) return 1.0;
    if (ny == 0.0) return 1.0;
    return 1.0 - static_cast<double>(c.concordant - c.discordant) /
                     std::sqrt(ny * nx);
}

// Two items of n features: values drawn from a few levels (many ties) with
// signed zeros and infinities among them, a third from a continuous
// spread, a fifth missing, and one in `nan_every` not a number (0: none).
lacuna_test::TiedValues random_items(int n, unsigned nan_every, std::mt19937& rng) {
    const lacuna_test::TiedValueMix mix{
        .levels = {-kInf, -2.5, -1.0, -0.0, 0.0, 0.5, 1.0, 3.0, 7.25, kInf, 1e300, -1e-300},
        .specials = {kNaN},
        .special_every = nan_every,
        .spread = 100.0,
        .spread_every = 3,
        .missing_every = 5};
    // One array holds both items: feature k of the first is at k, of the second at n + k.
    return lacuna_test::tied_values(rng, 2 * static_cast<std::size_t>(n), mix);
}

TEST(KendallCounts, EveryWayGivesTheCountsOfTheDoubleLoop) {
    std::mt19937 rng(2024);
    for (unsigned nan_every : {0u, 20u}) {
        // Every n up to 40 is tried, then steps of 37: 77, 114 and so on to 299.
        for (int n = 0; n <= 300; n += (n < 40 ? 1 : 37)) {
            for (int trial = 0; trial < 4; ++trial) {
                SCOPED_TRACE(testing::Message() << "n " << n << " nan every "
                                                << nan_every << " trial " << trial);
                const lacuna_test::TiedValues t = random_items(n, nan_every, rng);
                const RowPointerMatrix rows(2, n, t.values, t.present);
                const RowPointerMatrix columns = rows.transposed();
                const KendallCounts plain = lacuna::kendall_counts_by_pairs(
                    n, rows.cdata(), rows.cdata(), rows.cmask(), rows.cmask(), 0, 1, 0);

                // Both orientations through the dispatcher.
                expect_same_counts(lacuna::kendall_counts(n, rows.cdata(), rows.cdata(),
                                                          rows.cmask(), rows.cmask(), 0, 1, 0),
                                   plain);
                expect_same_counts(lacuna::kendall_counts(n, columns.cdata(), columns.cdata(),
                                                          columns.cmask(), columns.cmask(), 0,
                                                          1, 1),
                                   plain);

                std::vector<ValuePair> pairs;
                bool any_nan = false;
                for (int k = 0; k < n; ++k) {
                    // Only features present in both items form a pair, so a NaN opposite a missing
                    // entry does not set any_nan.
                    if (t.present[k] != 0 && t.present[n + k] != 0) {
                        pairs.push_back({t.values[k], t.values[n + k]});
                        any_nan = any_nan || std::isnan(t.values[k]) ||
                                  std::isnan(t.values[n + k]);
                    }
                }
                const int m = static_cast<int>(pairs.size());
                expect_same_counts(lacuna::kendall_counts_of_pairs(m, pairs.data()), plain);
                // NaN compares false with everything and has no place in a sorted order, so the
                // sorting count runs only on pairs without it.
                if (!any_nan) {
                    std::vector<ValuePair> buffer(pairs.size());
                    expect_same_counts(
                        lacuna::kendall_counts_by_sorting(m, pairs.data(), buffer.data()),
                        plain);
                }
                EXPECT_TRUE(same_bits(lacuna_test::pair_distance('k', n, rows.cdata(),
                                                                 rows.cdata(), rows.cmask(),
                                                                 rows.cmask(), nullptr, 0, 1, 0),
                                      distance_from(plain)));
            }
        }
    }
}

TEST(KendallCounts, SortingMatchesOnLongRunsOfTiesAndReversals) {
    // Sizes around the insertion runs and merge widths; x and y each with
    // few distinct values, and in reverse order so every merge counts.
    for (int m : {2, 15, 16, 17, 31, 32, 33, 64, 65, 100, 257}) {
        SCOPED_TRACE(m);
        for (int levels : {1, 2, 3, m}) {
            std::vector<ValuePair> pairs;
            for (int i = 0; i < m; ++i) {
                // With levels equal to m, x is -0.0 and then falls from m - 1 to 1 while i rises.
                // With fewer levels x cycles: for m = 16 and 3 levels it starts 1, -0.0, 2, 1.
                const double x = (m - i) % levels == 0 ? -0.0 : (m - i) % levels;
                const double y = static_cast<double>(i / (levels == m ? 1 : levels));
                // Negating each fifth y breaks up the rising order and puts -0.0 beside 0.0, which
                // must tie: with 2 levels y starts -0.0, 0.0, 1, 1, 2, -2.
                pairs.push_back({x, i % 5 == 0 ? -y : y});
            }
            // The reference is counted before the sorting call gets the pairs, so it sees them in
            // the order built.
            const KendallCounts plain = lacuna::kendall_counts_of_pairs(m, pairs.data());
            std::vector<ValuePair> buffer(pairs.size());
            expect_same_counts(lacuna::kendall_counts_by_sorting(m, pairs.data(), buffer.data()),
                               plain);
        }
    }
}

TEST(KendallCounts, SmallCasesByHand) {
    // (1, 1, 2) against (1, 2, 3): two concordant pairs, one tied in x only.
    std::vector<ValuePair> pairs = {{1, 1}, {1, 2}, {2, 3}};
    std::vector<ValuePair> buffer(3);
    // The third pair exceeds both others in x and y, which makes the two concordant comparisons;
    // the first two share x = 1 and differ in y.
    const KendallCounts c = lacuna::kendall_counts_by_sorting(3, pairs.data(), buffer.data());
    EXPECT_EQ(c.concordant, 2);
    EXPECT_EQ(c.discordant, 0);
    EXPECT_EQ(c.ties_x_only, 1);
    EXPECT_EQ(c.ties_y_only, 0);
    // A single pair is no comparison.
    EXPECT_FALSE(lacuna::kendall_counts_by_sorting(1, pairs.data(), buffer.data()).any_pair);
}

}  // namespace
