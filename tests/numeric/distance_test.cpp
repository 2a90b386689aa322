/*
 * Checks the distance measures one pair of items at a time, in three ways. A table of worked
 * examples fixes the values, including ties, gaps and zero weights; random cases then require
 * identical bits when the same items are laid out differently in memory; and plain textbook
 * formulas written here give independent values to compare within a tolerance. The random tests
 * draw their input from a seed, so a failure can be repeated from the seed in its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/distance.h"
#include "support/row_pointer_matrix.h"
#include "support/measure.h"

namespace {

using lacuna_test::kMissing;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

constexpr char kMetrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k', 'E', 'q', 'B'};

// Distance between x (first item) and y (second item), stored as the two
// rows of one matrix; kMissing marks a missing value, and NaN is stored
// behind it.
double distance(char metric, const std::vector<double>& x,
                const std::vector<double>& y,
                std::vector<double> weights = {}) {
    // Both vectors must have the same length: it is taken from x alone, and y fills the second
    // row.
    const int n = static_cast<int>(x.size());
    std::vector<double> values = x;
    values.insert(values.end(), y.begin(), y.end());
    auto m = RowPointerMatrix::with_gaps(2, n, values);
    // An empty list stands for unit weights. With no features the list stays empty, which suits a
    // length of 0.
    if (weights.empty()) weights.assign(n, 1.0);
    return lacuna_test::measure_of(metric)(n, m.cdata(), m.cdata(), m.cmask(),
                                 m.cmask(), weights.data(), 0, 1, 0);
}

// One row of the table: two items, their weights (empty means all 1) and the distance expected.
struct DistanceCase {
    char metric;
    std::vector<double> x, y, weights;
    double expected;
};

TEST(DistanceMeasures, WorkedExamples) {
    const double M = kMissing;
    // Some rows worked out. 'e' with weights 1, 3 is (1*4 + 3*9) / 4 = 7.75, and 'b' is (1*2 +
    // 3*3) / 4 = 2.75. For {1, 2, 4} against {2, 3, 1} the ranks are 0, 1, 2 and 1, 2, 0, with
    // correlation -1 / 2, so 's' gives 1.5; one pair agrees and two disagree, so tau is -1/3 and
    // 'k' gives 4/3. For 'k' on {1, 1, 2} and {1, 2, 3}, two pairs agree and one is tied in x,
    // hence 2 / sqrt(2 * 3).
    const DistanceCase cases[] = {
        {'e', {1, 2}, {3, 5}, {}, 6.5},
        {'e', {1, 2}, {3, 5}, {1, 3}, 7.75},
        {'b', {1, 2}, {3, 5}, {}, 2.5},
        {'b', {1, 2}, {3, 5}, {1, 3}, 2.75},
        {'c', {1, 2, 3}, {2, 4, 6}, {}, 0.0},
        {'c', {1, 2, 3}, {3, 2, 1}, {}, 2.0},
        {'a', {1, 2, 3}, {3, 2, 1}, {}, 0.0},
        {'c', {1, 2, 3}, {5, 5, 5}, {}, 1.0},
        {'a', {5, 5, 5}, {1, 2, 3}, {}, 1.0},
        {'u', {1, 0}, {0, 1}, {}, 1.0},
        {'u', {1, 2}, {2, 4}, {}, 0.0},
        {'u', {1, 2}, {-2, -4}, {}, 2.0},
        {'x', {1, 2}, {-2, -4}, {}, 0.0},
        {'u', {0, 0}, {1, 2}, {}, 1.0},
        {'x', {1, 2}, {0, 0}, {}, 1.0},
        {'s', {1, 2, 3}, {10, 20, 30}, {}, 0.0},
        {'s', {1, 2, 3}, {30, 20, 10}, {}, 2.0},
        {'s', {1, M, M}, {4, 5, M}, {}, 1.0},
        {'s', {1, 2, 4}, {2, 3, 1}, {}, 1.5},
        {'k', {1, 2, 3}, {3, 2, 1}, {}, 2.0},
        {'k', {1, 1, 2}, {1, 2, 3}, {}, 1.0 - 2.0 / std::sqrt(6.0)},
        {'k', {1, 1}, {2, 2}, {}, 1.0},
        {'k', {1, M, M}, {4, 5, M}, {}, 0.0},
        {'k', {1, 2, 4}, {2, 3, 1}, {}, 4.0 / 3.0},
        // Only feature 0 is present in both.
        {'e', {1, M, 3}, {2, 5, M}, {}, 1.0},
        {'c', {1, M, 3}, {2, 5, M}, {}, 1.0},
        {'u', {1, M, 3}, {2, 5, M}, {}, 0.0},
        // All weights 0: the weighted measures see nothing; the rank
        // measures do not use weights.
        {'e', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'b', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'c', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'a', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'u', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 1.0},
        {'x', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 1.0},
        {'s', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 1.5},
        {'k', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 4.0 / 3.0},
        // The bounds of the uncentred test are strict: sums of exactly
        // 1e-50 and -1e-50 go on to the division.
        {'u', {1}, {1}, {1e-50}, 0.0},
        {'u', {1}, {1}, {9e-51}, 1.0},
        {'u', {1}, {1}, {-1e-50}, 2.0},
        {'u', {1}, {1}, {-9e-51}, 1.0},
        // The peers' sums, scaled by W / Wshared: 1 on complete data.
        {'q', {1, 2}, {3, 5}, {}, 13.0},
        {'E', {1, 2}, {3, 5}, {}, std::sqrt(13.0)},
        {'B', {1, 2}, {3, 5}, {}, 5.0},
        {'q', {1, 2}, {3, 5}, {1, 3}, 31.0},
        {'B', {1, 2}, {3, 5}, {1, 3}, 11.0},
        // One of three features shared: the sum times 3 (R's dist), or
        // W / Wshared = 4 / 2 with weights 2, 1, 1.
        {'q', {1, M, 3}, {3, 5, M}, {}, 12.0},
        {'E', {1, M, 3}, {3, 5, M}, {}, std::sqrt(12.0)},
        {'B', {1, M, 3}, {3, 5, M}, {}, 6.0},
        {'q', {1, M, 3}, {3, 5, M}, {2, 1, 1}, 16.0},
        {'B', {1, M, 3}, {3, 5, M}, {2, 1, 1}, 8.0},
        // A shared feature of weight 0 adds nothing to Wshared.
        {'q', {1, 2, 3}, {3, 5, M}, {1, 0, 1}, 8.0},
        {'E', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'q', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
        {'B', {1, 2, 4}, {2, 3, 1}, {0, 0, 0}, 0.0},
    };
    // The tolerance allows for rounding in expected values such as those with a square root.
    for (const auto& c : cases) {
        EXPECT_NEAR(distance(c.metric, c.x, c.y, c.weights), c.expected, 1e-14)
            << "metric " << c.metric << ", case of " << c.x.size()
            << " features";
    }
}

// With nothing shared every metric gives 0, even 'u' and 'x', which give 1 when features are
// shared but their weights are all 0. The second call does the same with items of no features at
// all.
TEST(DistanceMeasures, NoSharedFeatureGivesZero) {
    for (char metric : kMetrics) {
        EXPECT_EQ(distance(metric, {1, kMissing, 4}, {kMissing, 2, kMissing}),
                  0.0)
            << metric;
        EXPECT_EQ(distance(metric, {}, {}), 0.0) << metric;
    }
}

// Kendall counts a pair tied in x as "tied in x only" when y_i != y_j,
// which holds when either y is not a number.
TEST(DistanceMeasures, KendallInequalityHoldsForNotANumber) {
    const double nan = std::nan("");
    // This constructor gets no mask or gap marks, so the NaN is a present value of the second
    // item. One concordant pair and one tied in x only give tau = 1 / sqrt(1 * 2). Were the tied
    // pair left out, tau would be 1 and the distance 0.
    RowPointerMatrix m(2, 3, {1, 1, 2, nan, 2, 3});
    const double w[] = {1, 1, 1};
    // Pairs: (1,0) tied in x only; (2,1) concordant; (2,0) counts nowhere.
    EXPECT_DOUBLE_EQ(lacuna_test::pair_distance('k', 3, m.cdata(), m.cdata(),
                                                m.cmask(), m.cmask(), w, 0, 1, 0),
                     1.0 - 1.0 / std::sqrt(2.0));
}

TEST(SelectMetric, EveryByteOutsideTheTableIsTheMeanOfSquares) {
    using lacuna::MeasureKind;
    // Counts in int because a char could never reach 128 to end the loop. The cast yields all 256
    // byte values whether char is signed or not.
    for (int code = -128; code < 128; ++code) {
        const char c = static_cast<char>(code);
        MeasureKind expected = MeasureKind::euclidean;
        switch (c) {
            case 'b': expected = MeasureKind::cityblock; break;
            case 'c': expected = MeasureKind::pearson; break;
            case 'a': expected = MeasureKind::absolute_pearson; break;
            case 'u': expected = MeasureKind::uncentered; break;
            case 'x': expected = MeasureKind::absolute_uncentered; break;
            case 's': expected = MeasureKind::spearman; break;
            case 'k': expected = MeasureKind::kendall; break;
            case 'E': expected = MeasureKind::scaled_euclidean; break;
            case 'q': expected = MeasureKind::scaled_sqeuclidean; break;
            case 'B': expected = MeasureKind::scaled_cityblock; break;
            default: break;
        }
        EXPECT_EQ(lacuna::measure_kind(c), expected) << "code " << code;
        // Only the kind is asked for, so null weights and a length of 0 are enough here.
        EXPECT_EQ(lacuna::DistanceMeasure(c, nullptr, 0).kind(), expected) << "code " << code;
    }
}

// Keeps the generator next to the data drawn from it, so that all parts of a case come from one
// stream.
struct RandomCase {
    std::mt19937 rng;
    int items, features;
    std::vector<double> values, weights;
};

// Gives 2 to 6 items and 1 to 12 features. The order of the draws (sizes, values, gaps, weights)
// is part of what a seed means: reordering them changes every case. At least two items are
// promised, and tests that compare items 0 and 1 rely on that.
RandomCase random_case(unsigned seed, double gap_share, double tie_grid) {
    RandomCase c{std::mt19937(seed), 0, 0, {}, {}};
    c.items = 2 + static_cast<int>(c.rng() % 5);
    c.features = 1 + static_cast<int>(c.rng() % 12);
    // Stored item after item, so feature k of item i is at i * features + k.
    c.values = lacuna_test::random_values(
        c.rng, static_cast<std::size_t>(c.items) * c.features, tie_grid);
    lacuna_test::punch_gaps(c.rng, c.values, gap_share);
    // Weights start at 0.1, so the total weight over any shared feature is above zero and can be
    // divided by.
    std::uniform_real_distribution<double> weight(0.1, 3.0);
    for (int k = 0; k < c.features; ++k) c.weights.push_back(weight(c.rng));
    return c;
}

// Matrix a holds item1 and b holds item2, each with its own mask. The count n is the number of
// features, whichever way the matrices are turned.
double measure(char metric, int n, const RowPointerMatrix& a,
               const RowPointerMatrix& b, const std::vector<double>& w,
               int item1, int item2, int transpose) {
    return lacuna_test::measure_of(metric)(n, a.cdata(), b.cdata(), a.cmask(), b.cmask(),
                                 w.data(), item1, item2, transpose);
}

// Items as rows with transpose 0 and as columns of the transposed matrix
// with any nonzero transpose give the same bits; so do rows scattered in
// memory, and any junk stored behind missing values.
TEST(DistanceMeasures, SameBitsAcrossLayoutsOrientationsAndHiddenValues) {
    // Values with which a measure that read past the mask would be likely to give itself away: NaN
    // and the infinities spread through sums, and 1e308 overflows when squared.
    const double behind[] = {std::nan(""), INFINITY, -INFINITY, 0.0, 1e308};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // Odd seeds ask for values on a grid of 1.0, even seeds for no grid, so the rank measures
        // see both kinds of input.
        RandomCase c = random_case(seed, 0.25, seed % 2 ? 1.0 : 0.0);
        auto rows = RowPointerMatrix::with_gaps(c.items, c.features, c.values);
        auto scattered = RowPointerMatrix::with_gaps(
            c.items, c.features, c.values, 0.0, seed);
        auto columns = rows.transposed();
        for (char metric : kMetrics) {
            // All ordered pairs are taken, including an item with itself and both orders of two
            // items.
            for (int i = 0; i < c.items; ++i) {
                for (int j = 0; j < c.items; ++j) {
                    const double d =
                        measure(metric, c.features, rows, rows, c.weights, i, j, 0);
                    SCOPED_TRACE(std::string("metric ") + metric + " seed " +
                                 std::to_string(seed));
                    // Any nonzero value must mean columns, so 2 and -1 are tried as well as 1.
                    for (int transpose : {1, 2, -1}) {
                        ASSERT_TRUE(same_bits(
                            d, measure(metric, c.features, columns, columns,
                                       c.weights, i, j, transpose)));
                    }
                    ASSERT_TRUE(same_bits(
                        d, measure(metric, c.features, scattered, scattered,
                                   c.weights, i, j, 0)));
                    for (double junk : behind) {
                        // The same gaps each time, with only the number stored behind them
                        // changed.
                        auto hidden = RowPointerMatrix::with_gaps(
                            c.items, c.features, c.values, junk);
                        ASSERT_TRUE(same_bits(
                            d, measure(metric, c.features, hidden, hidden,
                                       c.weights, i, j, 0)));
                    }
                }
            }
        }
    }
}

// The two items may live in different matrices.
TEST(DistanceMeasures, ItemsFromTwoMatricesMatchOneCombinedMatrix) {
    for (unsigned seed = 100; seed < 130; ++seed) {
        RandomCase c = random_case(seed, 0.2, 0.0);
        // The length of one item, so the two slices below are items 0 and 1 of the case.
        const std::size_t half = static_cast<std::size_t>(c.features);
        std::vector<double> first(c.values.begin(), c.values.begin() + half);
        std::vector<double> second(c.values.begin() + half,
                                   c.values.begin() + 2 * half);
        auto a = RowPointerMatrix::with_gaps(1, c.features, first);
        auto b = RowPointerMatrix::with_gaps(1, c.features, second);
        auto both = RowPointerMatrix::with_gaps(2, c.features, c.values);
        for (char metric : kMetrics) {
            // Item 0 of each single-row matrix on one side, items 0 and 1 of the joint matrix on
            // the other. Mixing up the two data pointers or the two masks would show here.
            EXPECT_TRUE(same_bits(
                measure(metric, c.features, a, b, c.weights, 0, 0, 0),
                measure(metric, c.features, both, both, c.weights, 0, 1, 0)))
                << metric << " seed " << seed;
        }
    }
}

// Plain textbook formulas over the features both items have.
double weighted_mean(const std::vector<double>& v, const std::vector<double>& w) {
    double s = 0, t = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        s += w[i] * v[i];
        t += w[i];
    }
    // Needs a total weight other than 0; the callers pass unit weights or weights of at least 0.1.
    return s / t;
}

// Centres both items first and then sums the products, which takes two passes but follows the
// definition directly. If an item does not vary, its sum of squares is 0 and the result is 0 / 0,
// a NaN that callers must filter out or avoid.
double textbook_pearson(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& w) {
    const double mx = weighted_mean(x, w), my = weighted_mean(y, w);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += w[i] * (x[i] - mx) * (y[i] - my);
        sxx += w[i] * (x[i] - mx) * (x[i] - mx);
        syy += w[i] * (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// The same quotient without subtracting the means, so it measures the angle between the items from
// the origin. A common factor in the weights cancels out.
double textbook_uncentred(const std::vector<double>& x,
                          const std::vector<double>& y,
                          const std::vector<double>& w) {
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += w[i] * x[i] * y[i];
        sxx += w[i] * x[i] * x[i];
        syy += w[i] * y[i] * y[i];
    }
    return sxy / std::sqrt(sxx * syy);
}

// Ranks count from 0 and tied values share the mean of their places: in {5, 7, 7} the 5 gets 0 and
// each 7 gets 1 + (2 - 1) / 2 = 1.5. Starting from 0 rather than 1 makes no difference to a
// correlation.
std::vector<double> textbook_ranks(const std::vector<double>& v) {
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        double below = 0, equal = 0;
        for (double u : v) {
            below += u < v[i];
            // The value also counts itself, which is why 1 is taken off below.
            equal += u == v[i];
        }
        r[i] = below + (equal - 1) / 2;
    }
    return r;
}

// Visits each pair once. Agreeing pairs add 1 to the score, opposed pairs take 1 off, and a tie in
// either item adds 0. For {1, 1, 2} and {1, 2, 3} the score is 2 out of 3 pairs with one tied in
// x, so tau is 2 / sqrt(2 * 3). If all pairs of an item are tied, the result is 0 / 0.
double textbook_kendall_tau_b(const std::vector<double>& x,
                              const std::vector<double>& y) {
    double score = 0, pairs = 0, tied_x = 0, tied_y = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            // The sign of the difference as -1, 0 or 1, obtained from two comparisons.
            const double sx = (x[i] > x[j]) - (x[i] < x[j]);
            const double sy = (y[i] > y[j]) - (y[i] < y[j]);
            score += sx * sy;
            pairs += 1;
            tied_x += sx == 0;
            tied_y += sy == 0;
        }
    }
    return score / std::sqrt((pairs - tied_x) * (pairs - tied_y));
}

// Parallel lists: entry i of x, y and w belongs to the same feature.
struct Shared {
    std::vector<double> x, y, w;
};

// Repeats the selection that the measures make through their masks, but from the raw values, where
// a gap is a NaN. The weight is skipped along with its feature so that the lists stay aligned.
Shared shared_features(const RandomCase& c, int item1, int item2) {
    Shared s;
    for (int k = 0; k < c.features; ++k) {
        const double x = c.values[static_cast<std::size_t>(item1) * c.features + k];
        const double y = c.values[static_cast<std::size_t>(item2) * c.features + k];
        if (std::isnan(x) || std::isnan(y)) continue;
        s.x.push_back(x);
        s.y.push_back(y);
        s.w.push_back(c.weights[k]);
    }
    return s;
}

// Unit weights and no missing values: the correlation measures agree with
// the textbook Pearson, Spearman and Kendall coefficients, ties included.
TEST(DistanceMeasures, AgreeWithTextbookCorrelationsOnCompleteData) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        const int n = 3 + static_cast<int>(rng() % 40);
        // Every third seed draws from the grid, which is where ties come from.
        const double grid = seed % 3 == 0 ? 1.0 : 0.0;
        auto x = lacuna_test::random_values(rng, n, grid);
        auto y = lacuna_test::random_values(rng, n, grid);
        const std::vector<double> unit(n, 1.0);
        const double r = textbook_pearson(x, y, unit);
        // Spearman's coefficient is the Pearson correlation of the ranks, with ties averaged.
        const double rho = textbook_pearson(textbook_ranks(x), textbook_ranks(y), unit);
        const double tau = textbook_kendall_tau_b(x, y);
        if (!std::isfinite(r) || !std::isfinite(rho) || !std::isfinite(tau))
            continue;  // a constant item: covered by the worked examples
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each distance is 1 minus the coefficient, so it runs from 0 to 2; the absolute forms
        // stop at 1. No weights are passed, so distance() fills in ones to match the unit vector
        // above.
        EXPECT_NEAR(distance('c', x, y), 1 - r, 1e-12);
        EXPECT_NEAR(distance('a', x, y), 1 - std::fabs(r), 1e-12);
        EXPECT_NEAR(distance('u', x, y), 1 - textbook_uncentred(x, y, unit), 1e-12);
        EXPECT_NEAR(distance('x', x, y),
                    1 - std::fabs(textbook_uncentred(x, y, unit)), 1e-12);
        EXPECT_NEAR(distance('s', x, y), 1 - rho, 1e-12);
        EXPECT_NEAR(distance('k', x, y), 1 - tau, 1e-12);
    }
}

// With weights and missing values the weighted measures are the textbook
// weighted formulas over the shared features.
TEST(DistanceMeasures, AgreeWithWeightedTextbookFormulasOverSharedFeatures) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
        RandomCase c = random_case(seed, 0.2, 0.0);
        auto m = RowPointerMatrix::with_gaps(c.items, c.features, c.values);
        // Item 1 comes first here and in the lambda below, so x and y mean the same items on both
        // sides.
        const Shared s = shared_features(c, 1, 0);
        // With a single shared feature the centred sums are 0 and the textbook correlation would
        // be 0 / 0.
        if (s.x.size() < 2) continue;
        double squares = 0, absolutes = 0, total = 0;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            squares += s.w[i] * (s.x[i] - s.y[i]) * (s.x[i] - s.y[i]);
            absolutes += s.w[i] * std::fabs(s.x[i] - s.y[i]);
            total += s.w[i];
        }
        const double r = textbook_pearson(s.x, s.y, s.w);
        const double ru = textbook_uncentred(s.x, s.y, s.w);
        auto d = [&](char metric) {
            return measure(metric, c.features, m, m, c.weights, 1, 0, 0);
        };
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The tolerance grows with the value but stays at least 1e-12, so small means are not held
        // to an impossible precision.
        EXPECT_NEAR(d('e'), squares / total, 1e-12 * (1 + squares / total));
        EXPECT_NEAR(d('b'), absolutes / total, 1e-12 * (1 + absolutes / total));
        // Sums the weights of all features, those with gaps included, while total covers only the
        // shared ones. Their ratio scales the sum up as if the missing features differed like the
        // present ones: weights 2, 1, 1 with only the first shared give 4 / 2 = 2.
        double all = 0;
        for (double w : c.weights) all += w;
        const double scaled = all / total * squares;
        EXPECT_NEAR(d('q'), scaled, 1e-12 * scaled);
        // 'E' must be exactly the square root of 'q', so this one is compared by bits instead of
        // within a tolerance.
        EXPECT_TRUE(same_bits(d('E'), std::sqrt(d('q'))));
        EXPECT_NEAR(d('B'), all / total * absolutes, 1e-12 * (all / total * absolutes));
        // The centred measures get a wider tolerance than the uncentred ones below, since
        // subtracting means adds rounding error.
        EXPECT_NEAR(d('c'), 1 - r, 1e-11);
        EXPECT_NEAR(d('a'), 1 - std::fabs(r), 1e-11);
        EXPECT_NEAR(d('u'), 1 - ru, 1e-12);
        EXPECT_NEAR(d('x'), 1 - std::fabs(ru), 1e-12);
    }
}

}  // namespace
