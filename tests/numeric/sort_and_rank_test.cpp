/*
 * Tests the value comparison, the index sort, the ranking built on sorted order, and the ranking
 * of a subset taken from an order that is already sorted. Small cases have results worked out by
 * hand, while random ones are checked against a simple independent method: std::stable_sort for
 * order and counting smaller and equal values for ranks. rank_values, checked that way, then
 * serves as the reference for shared_ranks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>
#include <vector>

#include "numeric/order_statistics.h"
#include "numeric/shared_ranks.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::compare_by_value;
using lacuna::rank_values;
using lacuna::sort_by_index;

// NaN ties with a number whichever side it is on, so ties are not transitive: 1.0 and 2.0 both tie
// with NaN, yet 1.0 is below 2.0.
TEST(CompareByValue, OrdersNumbersAndCallsNotANumberEqual) {
    const double v[] = {1.0, 2.0, 2.0, std::nan("")};
    EXPECT_EQ(compare_by_value(v, 0, 1), -1);
    EXPECT_EQ(compare_by_value(v, 1, 0), 1);
    EXPECT_EQ(compare_by_value(v, 1, 2), 0);
    EXPECT_EQ(compare_by_value(v, 3, 0), 0);
    EXPECT_EQ(compare_by_value(v, 0, 3), 0);
}

// expected[k] is the input position of the k-th smallest value, not the rank of item k: {3, 1, 2}
// gives {1, 2, 0}.
struct SortCase {
    std::vector<double> values;
    std::vector<int> expected;
};

TEST(SortByIndex, AscendingWithTiesInInputOrder) {
    const SortCase cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{2, 1, 2, 1}, {1, 3, 0, 2}},
        {{5, 5, 5}, {0, 1, 2}},
        {{-0.0, 0.0, -1}, {2, 0, 1}},  // -0 == 0: a tie
        {{4}, {0}},
    };
    for (const auto& c : cases) {
        std::vector<int> index(c.values.size(), -1);
        sort_by_index(static_cast<int>(c.values.size()), c.values.data(),
                      index.data());
        EXPECT_EQ(index, c.expected);
    }
    // With a count of zero the null values pointer is accepted and the output must not be written.
    int untouched = 99;
    sort_by_index(0, nullptr, &untouched);
    EXPECT_EQ(untouched, 99);
}

TEST(SortByIndex, NotANumberStillGivesAPermutation) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 50; ++trial) {
        auto v = lacuna_test::random_values(rng, 1 + rng() % 300, 1.0);
        lacuna_test::punch_gaps(rng, v, 0.3);
        const int n = static_cast<int>(v.size());
        std::vector<int> index(n);
        sort_by_index(n, v.data(), index.data());
        // A sorted copy equal to 0, 1, ..., n - 1 proves that no index is missing, repeated or out
        // of range. The order itself is not checked here.
        std::vector<int> seen = index;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
    }
}

// Ranks start at 0 and are listed by input position. In {10, 20, 20, 5} the two 20s take sorted
// positions 2 and 3, so each gets 2.5.
struct RankCase {
    std::vector<double> values;
    std::vector<double> expected;
};

TEST(RankValues, WorkedExamples) {
    const RankCase cases[] = {
        {{10, 20, 20, 5}, {1, 2.5, 2.5, 0}},
        {{3, 3, 3, 3}, {1.5, 1.5, 1.5, 1.5}},
        {{8}, {0}},
        {{3, 1, 2}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.values.size());
        auto rank = rank_values(n, c.values.data());
        ASSERT_TRUE(rank.ok());
        EXPECT_EQ(std::vector<double>(rank.begin(), rank.end()), c.expected);
    }
    // An empty input counts as success, so an empty result must remain distinguishable from a
    // failed one.
    EXPECT_TRUE(rank_values(0, nullptr).ok());
}

// Rank by definition: the number of smaller values plus half the number of
// other equal values.
TEST(RankValues, MatchesCountingDefinitionWithTies) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 100; ++trial) {
        const auto values = lacuna_test::random_values(rng, 1 + rng() % 60, 1.0);
        const int n = static_cast<int>(values.size());
        auto rank = rank_values(n, values.data());
        ASSERT_TRUE(rank.ok());
        for (int i = 0; i < n; ++i) {
            int smaller = 0, equal = 0;
            for (int j = 0; j < n; ++j) {
                smaller += values[j] < values[i];
                // Leaving out j == i matters: counting the item itself would raise each rank by
                // 0.5.
                equal += j != i && values[j] == values[i];
            }
            // Exact comparison works because ranks are multiples of one half, which a double holds
            // without rounding.
            ASSERT_EQ(rank[i], smaller + equal * 0.5) << "n=" << n << " i=" << i;
        }
    }
}

}  // namespace

namespace {

// Coarse values with both zeros: many ties, -0 equal to +0.
std::vector<double> tied_values(std::mt19937& rng, int n) {
    std::vector<double> v(n);
    for (double& x : v) {
        // The nine outcomes map to -0.0 for 0, -1 for 1, +0.0 for 2 and 3, 1 for 4 and 5, 2 for 6
        // and 7, and 3 for 8.
        const int r = static_cast<int>(rng() % 9);
        x = r == 0 ? -0.0 : static_cast<double>(r / 2) - 1.0;
    }
    return v;
}

// Every length, short (insertion sort), middle (merge sort) and long
// (radix sort): the order of a stable comparison sort.
TEST(SortByIndex, EveryLengthGivesTheStableOrder) {
    std::mt19937 rng(99);
    for (int n : {1, 2, 3, 7, 16, 47, 48, 49, 100, 399, 400, 1000}) {
        const std::vector<double> v = tied_values(rng, n);
        std::vector<int> want(n), got(n, -1);
        for (int i = 0; i < n; ++i) want[i] = i;
        // The < comparison treats -0.0 and +0.0 as equal, so they stay in input order.
        std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return v[a] < v[b]; });
        lacuna::sort_by_index(n, v.data(), got.data());
        EXPECT_EQ(got, want) << n;
    }
}

// The ranks over a subset of features, from the item's order of all its
// present values, against rank_values of the subset's values.
TEST(SharedRanks, RanksOfASubsetFromTheWholeOrder) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 30);
        const std::vector<double> v = tied_values(rng, n);
        std::vector<unsigned char> present(n), shared(n);
        std::vector<int> position(n), sorted, buffer(n);
        std::vector<double> subset;
        for (int k = 0; k < n; ++k) {
            present[k] = rng() % 5 != 0;
            // A shared feature is always a present one, but some present features are not shared,
            // so sorted holds entries that shared_ranks has to pass over.
            shared[k] = present[k] && rng() % 3 != 0;
            // Taken before the push, this is the slot v[k] gets in subset if k is shared. For
            // shared flags 1, 0, 1 the positions are 0, 1, 1, and the middle one is not a slot of
            // its own.
            position[k] = static_cast<int>(subset.size());
            if (shared[k]) subset.push_back(v[k]);
            if (present[k]) sorted.push_back(k);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return v[a] < v[b]; });
        // Ranks are never negative, so -1 exposes a slot that was not filled. If nothing is
        // shared, the vector is empty and the final loop checks nothing.
        std::vector<double> got(subset.size(), -1.0);
        lacuna::shared_ranks(sorted.data(), static_cast<int>(sorted.size()), v.data(), 1,
                             shared.data(), position.data(), buffer.data(), got.data());
        const auto want = lacuna::rank_values(static_cast<int>(subset.size()), subset.data());
        ASSERT_TRUE(want);
        for (std::size_t q = 0; q < subset.size(); ++q) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[q]), std::bit_cast<std::uint64_t>(want[q]))
                << "trial " << trial << " at " << q;
        }
    }
}

}  // namespace
