#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numeric/order_statistics.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::median;
using lacuna_test::same_bits;

// The middle value of the sorted values, or the mean of the two middle ones.
double sorted_median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

struct MedianCase {
    std::vector<double> values;
    double expected;
};

TEST(Median, WorkedExamples) {
    const MedianCase cases[] = {
        {{}, 0.0},           {{7}, 7.0},          {{7, 2}, 4.5},
        {{1, 2, 3, 10}, 2.5}, {{10, 3, 1, 2}, 2.5}, {{3, 1, 4, 1, 5}, 3.0},
        {{5, 5, 5, 5}, 5.0}, {{2, 2, 1, 2}, 2.0},
    };
    for (const auto& c : cases) {
        std::vector<double> x = c.values;
        EXPECT_EQ(median(static_cast<int>(x.size()), x.data()), c.expected)
            << "case of " << c.values.size() << " values";
    }
    double unused = 42.0;
    EXPECT_EQ(median(-3, &unused), 0.0);
}

// Every array of up to 8 values drawn from four levels: the selection gives
// exactly the sorted median and keeps the multiset of values.
TEST(Median, MatchesSortedMedianOnEverySmallArray) {
    const double levels[] = {-1.5, 0.25, 2.0, 7.0};
    for (int n = 1; n <= 8; ++n) {
        int total = 1;
        for (int i = 0; i < n; ++i) total *= 4;
        for (int code = 0; code < total; ++code) {
            std::vector<double> x(n);
            for (int i = 0, c = code; i < n; ++i, c /= 4) x[i] = levels[c % 4];
            const std::vector<double> original = x;
            const double got = median(n, x.data());
            ASSERT_TRUE(same_bits(got, sorted_median(original)))
                << "n=" << n << " code=" << code;
            std::vector<double> a = original, b = x;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "values lost, n=" << n << " code=" << code;
        }
    }
}

TEST(Median, MatchesSortedMedianOnRandomArrays) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 200);
        auto x = lacuna_test::random_values(rng, n, trial % 2 ? 0.5 : 0.0);
        const double expected = sorted_median(x);
        // Compared as values: rounding to the grid makes both signs of zero.
        EXPECT_EQ(median(n, x.data()), expected) << "n=" << n;
    }
}

// Present values that are not numbers reach the median through the data
// adjustment; the selection must still end and stay inside the array.
TEST(Median, EndsOnArraysWithNotANumber) {
    const double nan = std::nan("");
    const double levels[] = {1.0, 2.0, nan};
    for (int n = 1; n <= 8; ++n) {
        int total = 1;
        for (int i = 0; i < n; ++i) total *= 3;
        for (int code = 0; code < total; ++code) {
            std::vector<double> x(n);
            for (int i = 0, c = code; i < n; ++i, c /= 3) x[i] = levels[c % 3];
            median(n, x.data());
            const auto nans = std::count_if(x.begin(), x.end(),
                                            [](double v) { return std::isnan(v); });
            int expected_nans = 0;
            for (int i = 0, c = code; i < n; ++i, c /= 3) expected_nans += c % 3 == 2;
            ASSERT_EQ(nans, expected_nans);
        }
    }
    std::mt19937 rng(7);
    for (int trial = 0; trial < 100; ++trial) {
        auto x = lacuna_test::random_values(rng, 1 + rng() % 100);
        lacuna_test::punch_gaps(rng, x, 0.2);  // NaN stands in the array
        median(static_cast<int>(x.size()), x.data());
    }
}

}  // namespace
