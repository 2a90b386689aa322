#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numeric/order_statistics.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::compare_by_value;
using lacuna::rank_values;
using lacuna::sort_by_index;

TEST(CompareByValue, OrdersNumbersAndCallsNotANumberEqual) {
    const double v[] = {1.0, 2.0, 2.0, std::nan("")};
    EXPECT_EQ(compare_by_value(v, 0, 1), -1);
    EXPECT_EQ(compare_by_value(v, 1, 0), 1);
    EXPECT_EQ(compare_by_value(v, 1, 2), 0);
    EXPECT_EQ(compare_by_value(v, 3, 0), 0);
    EXPECT_EQ(compare_by_value(v, 0, 3), 0);
}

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
        std::vector<int> seen = index;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
    }
}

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
                equal += j != i && values[j] == values[i];
            }
            ASSERT_EQ(rank[i], smaller + equal * 0.5) << "n=" << n << " i=" << i;
        }
    }
}

}  // namespace
