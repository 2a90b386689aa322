#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numeric/distance.h"
#include "numeric/item_view.h"
#include "partition/centroid_bounds.h"
#include "support/row_pointer_matrix.h"
#include "partition/total_certificate.h"
#include "partition/step_total.h"

namespace {

using lacuna::TotalCertificate;

// The references below are long double sums, which must carry more bits
// than double: not so where long double is double, nor under an emulator
// (valgrind) that computes it in double.
bool long_double_is_wider() {
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-60L;
    return (one + tiny) - one != 0.0L;
}

// The Euclidean measure of complete items as the library computes it (the
// weighted squares added in feature order, over the weight total) and the
// same in long double, far closer to the real value than the margins.
struct Points {
    int features;
    std::vector<double> weights;
    double weight_total;

    double computed(const double* x, const double* c) const {
        double sum = 0.0;
        for (int f = 0; f < features; ++f) {
            const double d = x[f] - c[f];
            sum += (weights[f] * d) * d;
        }
        return sum / weight_total;
    }
    long double real(const double* x, const double* c) const {
        long double sum = 0.0L;
        for (int f = 0; f < features; ++f) {
            const long double d = static_cast<long double>(x[f]) - c[f];
            sum += static_cast<long double>(weights[f]) * d * d;
        }
        return sum / weight_total;
    }
};

// Items against two sets of centroids that differ by next to nothing, so
// that the totals lie within rounding of each other: whatever the
// certificate proves holds for the computed in-order totals, and its
// bounds hold for the real sums.
TEST(TotalCertificate, ProvesOnlyFallsThatTheComputedTotalsShow) {
    if (!long_double_is_wider()) GTEST_SKIP() << "long double is no wider than double here";
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    int proved = 0, open = 0;
    for (int round = 0; round < 300; ++round) {
        const int features = 1 + static_cast<int>(rng() % 7);
        const int count = 2 + static_cast<int>(rng() % 300);
        Points points{features, std::vector<double>(features), 0.0};
        for (double& w : points.weights) {
            w = 0.25 + static_cast<double>(rng() % 8) * 0.5;
            points.weight_total += w;
        }
        std::vector<double> x(static_cast<std::size_t>(count) * features), c(features),
            c2(features);
        const double scale = std::ldexp(1.0, static_cast<int>(rng() % 40) - 20);
        for (double& v : x) v = normal(rng) * scale;
        for (int f = 0; f < features; ++f) {
            c[f] = normal(rng) * scale;
            // The second centroid a few units in the last place off, or a
            // little nearer the mean of the items.
            c2[f] = round % 2 == 0 ? std::nextafter(c[f], c[f] + 1.0) : c[f] * 0.999;
        }
        const lacuna::CentroidBoundsMargins margins = lacuna::centroid_bounds_margins(features, points.weight_total);
        const TotalCertificate certificate{count, margins.relative, margins.absolute, 1e-300};
        double total = 0.0, total2 = 0.0;
        long double real = 0.0L, real2 = 0.0L;
        for (int i = 0; i < count; ++i) {
            const double* xi = x.data() + static_cast<std::size_t>(i) * features;
            const double d = points.computed(xi, c.data()), d2 = points.computed(xi, c2.data());
            total = lacuna::add_to_total(total, d);
            total2 = lacuna::add_to_total(total2, d2);
            real += points.real(xi, c.data());
            real2 += points.real(xi, c2.data());
            // One item's move from c to c2 gains at least the bound.
            EXPECT_LE(static_cast<long double>(certificate.move_gain(d, d2)),
                      points.real(xi, c.data()) - points.real(xi, c2.data()));
        }
        const double upper = certificate.upper_sum(total);
        EXPECT_GE(static_cast<long double>(upper), real);
        // The real fall, a hair less: whenever that proves a fall, the
        // computed totals fell.
        const double fall = static_cast<double>((real - real2) * (1.0L - 1e-15L));
        if (certificate.proves_fall(fall, upper)) {
            ++proved;
            EXPECT_LT(total2, total) << round;
        } else {
            ++open;
        }
    }
    EXPECT_GT(proved, 30);
    EXPECT_GT(open, 30);
}

}  // namespace

namespace {

// A centroid recomputed as the mean of its members, from a centroid that
// was elsewhere (far, or a few units in the last place off): the bound on
// how much the members' real distances fell holds against the fall in long
// double.
TEST(TotalCertificate, CentroidGainBoundsTheMembersFall) {
    if (!long_double_is_wider()) GTEST_SKIP() << "long double is no wider than double here";
    std::mt19937_64 rng(17);
    std::normal_distribution<double> normal(0.0, 1.0);
    int proved = 0;
    for (int round = 0; round < 200; ++round) {
        const int features = 1 + static_cast<int>(rng() % 6);
        const int members = 1 + static_cast<int>(rng() % 200);
        const int rows = 2 * members;  // cluster 0, then cluster 1
        const double scale = std::ldexp(1.0, static_cast<int>(rng() % 60) - 30);
        std::vector<double> values(static_cast<std::size_t>(rows) * features);
        for (double& v : values) v = (3.0 + normal(rng)) * scale;
        const lacuna_test::RowPointerMatrix m(rows, features, values);
        std::vector<double> weights(features);
        for (double& w : weights) w = 0.5 + static_cast<double>(rng() % 4);
        std::vector<unsigned char> complete(rows, 1);
        const lacuna::ItemView items(rows, features, m.cdata(), m.cmask(), 0);
        lacuna::CentroidBounds bounds(items, complete.data(), 2, lacuna::MeasureKind::euclidean,
                                      weights.data());
        ASSERT_TRUE(bounds.active());
        ASSERT_TRUE(bounds.allow_stale_own(items));
        // Centroids: the members' means, as the library computes them, and
        // before that somewhere else.
        std::vector<double> mean(2 * static_cast<std::size_t>(features));
        for (int j = 0; j < 2; ++j) {
            for (int f = 0; f < features; ++f) {
                double sum = 0.0;
                for (int i = j * members; i < (j + 1) * members; ++i) sum += values[i * features + f];
                mean[j * features + f] = sum / members;
            }
        }
        std::vector<double> old = mean;
        for (double& v : old) {
            v = round % 3 == 0 ? std::nextafter(v, 2.0 * v + 1.0) : v + normal(rng) * scale * 0.1;
        }
        const lacuna_test::RowPointerMatrix old_view(2, features, old), new_view(2, features, mean);
        const unsigned char recomputed[2] = {1, 1};
        // A first update while the items are swept in full, then past it.
        bounds.after_centroids(lacuna::ItemView(2, features, old_view.cdata(), old_view.cmask(), 0),
                               recomputed);
        bounds.end_step();
        bounds.end_step();
        bounds.before_centroids(lacuna::ItemView(2, features, old_view.cdata(), old_view.cmask(), 0),
                                recomputed);
        bounds.after_centroids(lacuna::ItemView(2, features, new_view.cdata(), new_view.cmask(), 0),
                               recomputed);
        double total_weight = 0.0;
        for (double w : weights) total_weight += w;
        for (int j = 0; j < 2; ++j) {
            long double fall = 0.0L;
            for (int i = j * members; i < (j + 1) * members; ++i) {
                for (int f = 0; f < features; ++f) {
                    const long double x = values[i * features + f];
                    const long double a = x - old[j * features + f];
                    const long double b = x - mean[j * features + f];
                    // a^2 - b^2 as (a - b)(a + b): the squares alone would
                    // lose the difference to rounding.
                    fall += static_cast<long double>(weights[f]) * ((a - b) * (a + b));
                }
            }
            fall /= total_weight;
            const double gain = bounds.centroid_gain(j, members);
            EXPECT_LE(static_cast<long double>(gain), fall) << round << " " << j;
            proved += gain > 0.0;
        }
    }
    EXPECT_GT(proved, 100);  // the far moves give real bounds
}

}  // namespace
