/*
 * Checks an index-producing radix sort, sort_by_index and rank_values against reference results
 * built here with std::stable_sort. awkward_values produces the inputs, stable_order turns them
 * into the expected index order through compare_by_value, and stable_ranks derives the expected
 * ranks from that order. The random tests seed their own generator with a fixed number, so they
 * see the same values on each run with a given standard library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "numeric/order_statistics.h"
#include "numeric/radix_sort_by_index.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::same_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The comparison sort the index order is defined by.
std::vector<int> stable_order(const std::vector<double>& v) {
    // Sorting positions that start as 0, 1, 2 and so on with a stable sort leaves tied values in
    // ascending index order.
    std::vector<int> index(v.size());
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
        return lacuna::compare_by_value(v.data(), a, b) < 0;
    });
    return index;
}

// Ranks from the comparison order, ties sharing their mean rank.
std::vector<double> stable_ranks(const std::vector<double>& v) {
    const std::vector<int> index = stable_order(v);
    const int n = static_cast<int>(v.size());
    std::vector<double> rank(n);
    for (int i = 0; i < n; ++i) rank[index[i]] = i;
    // Each pass handles one run of equal values at sorted positions i to j - 1. A run at positions
    // 1 and 2 has i = 1 and j = 3, so both get (3 - 1 - 1) * 0.5 + 1 = 1.5. NaN is unequal even to
    // itself, so each one forms a run of its own and keeps its position as its rank.
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && v[index[j]] == v[index[i]]) ++j;
        for (int k = i; k < j; ++k) rank[index[k]] = (j - i - 1) * 0.5 + i;
        i = j;
    }
    return rank;
}

// Few levels (many ties) mixed with spread values, both zeros, both
// infinities, subnormals and extremes; `nan_share` of them not a number.
std::vector<double> awkward_values(int n, double nan_share, std::mt19937& rng) {
    const double levels[] = {-kInf, -1e308, -2.5, -1.0, -0.0, 0.0,
                             4.9e-324, -4.9e-324, 2.2e-308, 1.0, 1e308, kInf};
    // The bounds are inclusive and must match the twelve entries of levels.
    std::uniform_int_distribution<int> level(0, 11);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    std::bernoulli_distribution continuous(0.4);
    std::bernoulli_distribution not_a_number(nan_share);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        double x = continuous(rng) ? spread(rng) : levels[level(rng)];
        if (not_a_number(rng)) x = kNaN;
        v.push_back(x);
    }
    return v;
}

TEST(RadixSortByIndex, GivesTheStableComparisonOrder) {
    std::mt19937 rng(77);
    for (int n : {1, 2, 3, 17, 63, 64, 65, 200, 1000, 4097}) {
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            const std::vector<double> v = awkward_values(n, 0.0, rng);
            // No valid index is -1, so a slot the sort leaves unwritten shows up in the
            // comparison.
            std::vector<int> index(n, -1);
            ASSERT_TRUE(lacuna::radix_sort_by_index(n, v.data(), index.data()));
            EXPECT_EQ(index, stable_order(v));
        }
    }
    // Every byte of the keys differs somewhere: all eight passes run.
    std::vector<double> v;
    // The exponent runs from -150 to 149, odd i gives a negative value, and the small step changes
    // the low bits of the mantissa.
    for (int i = 0; i < 300; ++i) v.push_back(std::ldexp(1.0 + i * 1e-15, i - 150) * (i % 2 ? -1 : 1));
    std::vector<int> index(v.size());
    ASSERT_TRUE(lacuna::radix_sort_by_index(300, v.data(), index.data()));
    EXPECT_EQ(index, stable_order(v));
}

TEST(RadixSortByIndex, RefusesNotANumber) {
    const std::vector<double> v = {1.0, kNaN, 0.0};
    std::vector<int> index(3);
    EXPECT_FALSE(lacuna::radix_sort_by_index(3, v.data(), index.data()));
}

TEST(SortByIndex, SameOrderAndRanksAsTheComparisonSortOnEitherPath) {
    std::mt19937 rng(78);
    for (double nan_share : {0.0, 0.02}) {
        for (int n : {5, 100, 399, 400, 1500}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " nan " << nan_share);
            // A NaN makes radix_sort_by_index refuse, so for such input sort_by_index has to reach
            // the order another way.
            const std::vector<double> v = awkward_values(n, nan_share, rng);
            std::vector<int> index(n, -1);
            lacuna::sort_by_index(n, v.data(), index.data());
            EXPECT_EQ(index, stable_order(v));

            auto rank = lacuna::rank_values(n, v.data());
            ASSERT_TRUE(rank.ok());
            const std::vector<double> expected = stable_ranks(v);
            for (int i = 0; i < n; ++i) ASSERT_TRUE(same_bits(rank[i], expected[i])) << i;
        }
    }
}

}  // namespace
