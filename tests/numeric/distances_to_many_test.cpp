/*
 * Checks that one DistanceMeasure sweep, which fills the distances from one item to many others,
 * agrees with the measure called for one pair at a time. Random matrices with awkward values and
 * gaps go through both, each stored once with items as rows and once transposed, with the same
 * weights. The pair-by-pair result is the reference, compared bit for bit except that two NaNs
 * count as equal. A second test checks which metrics report a sweep at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/distance_measure.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values with ties, signed zeros, infinities, NaN, tiny and huge
// magnitudes; presence drawn separately (junk stays behind a 0 mask).
std::vector<double> awkward_values(std::size_t count, std::mt19937& rng) {
    const double special[] = {0.0, -0.0, kInf, -kInf, kNaN, 1e-300, -1e300,
                              4.9e-324, 1.0, 2.0};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> uniform(-5.0, 5.0);
    std::bernoulli_distribution use_special(0.15);
    std::vector<double> v(count);
    // About 15 values in 100 come from the special list, the rest from -5 up to 5.
    for (double& x : v) x = use_special(rng) ? special[pick(rng)] : uniform(rng);
    return v;
}

std::vector<int> random_presence(std::size_t count, double share, std::mt19937& rng) {
    std::bernoulli_distribution present(share);
    std::vector<int> p(count);
    // A present entry is 1, or -4 about one time in three, so code that tests the mask for 1 or
    // for a positive value, not for nonzero, fails here.
    for (int& f : p) f = present(rng) ? (rng() % 3 == 0 ? -4 : 1) : 0;
    return p;
}

TEST(DistancesToMany, SameBitsAsTheMeasurePairByPair) {
    std::mt19937 rng(5150);
    const char metrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 'E', 'q', 'B', '\0'};
    for (int trial = 0; trial < 30; ++trial) {
        const int items = 1 + static_cast<int>(rng() % 5);
        const int others = 1 + static_cast<int>(rng() % 9);
        // n runs from 0 to 39, so a trial may have no feature at all, with empty values, masks and
        // weights.
        const int n = static_cast<int>(rng() % 40);
        const auto item_count = static_cast<std::size_t>(items) * n;
        const auto other_count = static_cast<std::size_t>(others) * n;
        const RowPointerMatrix a(items, n, awkward_values(item_count, rng),
                                 random_presence(item_count, 0.8, rng));
        const RowPointerMatrix b(others, n, awkward_values(other_count, rng),
                                 random_presence(other_count, 0.7, rng));
        const RowPointerMatrix at = a.transposed();
        const RowPointerMatrix bt = b.transposed();
        std::vector<double> weights(n);
        // Weights are multiples of 0.25 from 0 to 2. Zeros are frequent, so a pair may share
        // features and still have a total weight of zero.
        for (double& w : weights) w = (rng() % 4 == 0) ? 0.0 : 0.25 * (rng() % 9);
        for (char metric : metrics) {
            const lacuna::DistanceMeasure sweep(metric, weights.data(), n, others);
            ASSERT_TRUE(sweep.sweeps());
            const auto measure = lacuna_test::measure_of(metric);
            for (int transpose : {0, 1}) {
                // Item i is row i of a, or column i of its transpose, so both orientations must
                // give the same pairs.
                const RowPointerMatrix& x = transpose == 0 ? a : at;
                const RowPointerMatrix& y = transpose == 0 ? b : bt;
                for (int i = 0; i < items; ++i) {
                    // An entry the sweep leaves unwritten stays at -7.0 and shows up in the
                    // comparison, where a zero could pass for a real distance.
                    std::vector<double> got(others, -7.0);
                    sweep.sweep(lacuna_test::view_of(n, x.cdata(), x.cmask(), transpose), i,
                                lacuna_test::view_of(n, y.cdata(), y.cmask(), transpose),
                                others, got.data());
                    for (int j = 0; j < others; ++j) {
                        const double want = measure(n, x.cdata(), y.cdata(), x.cmask(),
                                                    y.cmask(), weights.data(), i, j,
                                                    transpose);
                        // Numbers bit for bit; a NaN only as NaN (its sign follows
                        // the machine code's operand order).
                        ASSERT_TRUE(same_bits(got[j], want) ||
                                    (std::isnan(got[j]) && std::isnan(want)))
                            << "metric " << metric << " transpose " << transpose
                            << " i " << i << " j " << j << ": " << got[j] << " vs " << want;
                    }
                }
            }
        }
    }
}

// Only sweeps() is asked and no distance is computed, so null weights will do.
TEST(DistancesToMany, RankMeasuresAreLeftToThePairByPairPath) {
    EXPECT_FALSE(lacuna::DistanceMeasure('s', nullptr, 4, 4).sweeps());
    EXPECT_FALSE(lacuna::DistanceMeasure('k', nullptr, 4, 4).sweeps());
    EXPECT_TRUE(lacuna::DistanceMeasure('e', nullptr, 4, 4).sweeps());
}

}  // namespace
