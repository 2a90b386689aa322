#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "partition/step_total.h"

namespace {

using lacuna::StepTotal;

double in_order(const std::vector<double>& terms) {
    double total = 0.0;
    for (double t : terms) total = std::isnan(total) ? total : total + t;
    return total;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Terms of very different sizes, so that the order of the additions shows
// in the last bits; the step after is the same terms with a few changed by
// a few units in the last place, or moved around, so that most pairs of
// totals lie within rounding of each other.
TEST(StepTotal, DecidesAsTheInOrderTotalsCompare) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> scale(-30, 30);
    int open = 0;
    for (int round = 0; round < 400; ++round) {
        const int count = 1 + static_cast<int>(rng() % 300);
        std::vector<double> before(count);
        for (double& t : before) t = std::ldexp(unit(rng), scale(rng)) * (round % 5 == 0 ? -1 : 1);
        std::vector<double> after = before;
        for (int change = 0; change < 3; ++change) {
            double& t = after[rng() % count];
            t = round % 2 == 0 ? std::nextafter(t, 0.0) : std::nextafter(t, 2.0 * t + 1.0);
        }
        if (round % 3 == 0) std::swap(after[rng() % count], after[rng() % count]);
        const StepTotal a = StepTotal::estimated(before.data(), count);
        const StepTotal b = StepTotal::estimated(after.data(), count);
        const double want_a = in_order(before), want_b = in_order(after);
        EXPECT_EQ(bits(a.exact()), bits(want_a)) << round;
        EXPECT_EQ(b.fell_below(a), want_b < want_a) << round;
        EXPECT_EQ(a.fell_below(b), want_a < want_b) << round;
        EXPECT_EQ(b.fell_below(StepTotal::exactly(want_a)), want_b < want_a) << round;
        open += want_a != want_b;
    }
    EXPECT_GT(open, 30);  // the table really holds totals a few roundings apart
}

// A NaN total carries the first NaN met in item order (later ones do not
// replace it) and never falls; an infinite one does not fall below the
// largest double.
TEST(StepTotal, NonFiniteTermsLeaveTheInOrderTotal) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> terms;
        bool falls_below_max;
    } cases[] = {
        {{1.0, nan, 2.0, -nan}, false},
        {{1.0, -nan, 2.0, nan}, false},
        {{inf, 3.0, -inf, nan}, false},
        {{inf, 1.0}, false},
        {{0.0, -0.0, 0.0}, true},
        {{1e308, 1e308, -1e308}, false},  // infinite on the way
        {{1e308, -1e308, 1e308}, true},
    };
    for (const auto& c : cases) {
        const StepTotal t = StepTotal::estimated(c.terms.data(), static_cast<int>(c.terms.size()));
        const double want = in_order(c.terms);
        EXPECT_EQ(bits(t.exact()), bits(want));
        EXPECT_EQ(t.fell_below(StepTotal::exactly(DBL_MAX)), c.falls_below_max);
        EXPECT_EQ(t.fell_below(t), false);
    }
}

}  // namespace
