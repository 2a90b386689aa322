#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "frame/thread_setting.h"
#include "numeric/lane_set.h"
#include "numeric/random.h"
#include "support/row_pointer_matrix.h"
#include "partition/kcluster.h"

namespace {

using lacuna_test::RowPointerMatrix;

struct Outcome {
    std::vector<int> ids;
    std::uint64_t error_bits;
    int found;
};

// One run of the pass loop from a fixed generator state, the distances to
// the centroids either swept together or called one by one.
Outcome run(const RowPointerMatrix& m, const std::vector<double>& weights,
            int clusters, int transpose, int passes, char method, char metric,
            bool one_at_a_time) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    std::vector<int> ids(items, 0);
    lacuna::set_random_state(123456789, 987654321);
    double error = -1.0;
    int found = -7;
    const lacuna::Status status = lacuna::kcluster(clusters, m.rows(), m.columns(), m.cdata(), m.cmask(),
                     weights.data(), transpose, passes, method, metric, ids.data(),
                     &error, &found,
                     one_at_a_time ? lacuna::ManyPath::pair_by_pair
                                   : lacuna::ManyPath::sweep);
    EXPECT_EQ(status, lacuna::Status::ok);
    return {ids, std::bit_cast<std::uint64_t>(error), found};
}

// Every instruction set of the sweep; the widest again afterwards.
std::vector<lacuna::LaneSet> lane_sets() {
    std::vector<lacuna::LaneSet> sets;
    for (auto s : {lacuna::LaneSet::plain, lacuna::LaneSet::sse2, lacuna::LaneSet::avx2}) {
        if (lacuna::lane_set_available(s)) sets.push_back(s);
    }
    return sets;
}

TEST(KclusterPasses, SweptDistancesGiveTheSamePartitionsAndTotals) {
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> uniform(-3.0, 3.0);
    std::bernoulli_distribution odd(0.03);
    // Infinities and NaN make NaN distances and totals: the sweep must
    // hand on the measure's own NaN.
    const double odd_values[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                                 -1e-300, std::numeric_limits<double>::quiet_NaN()};
    for (int trial = 0; trial < 6; ++trial) {
        const int rows = 30 + static_cast<int>(rng() % 40);
        const int columns = 3 + static_cast<int>(rng() % 9);
        // Half the trials without gaps: complete items and centroids.
        std::bernoulli_distribution gap(trial % 2 == 0 ? 0.15 : 0.0);
        std::vector<double> values;
        std::vector<int> present;
        for (int i = 0; i < rows * columns; ++i) {
            // Coarse values: many equal distances, so ties are decided too.
            values.push_back(odd(rng) ? odd_values[rng() % 5]
                                      : std::round(uniform(rng) * 2.0) / 2.0);
            present.push_back(gap(rng) ? 0 : 1);
        }
        const RowPointerMatrix m(rows, columns, values, present);
        for (int transpose : {0, 1}) {
            const int features = transpose == 0 ? columns : rows;
            const int items = transpose == 0 ? rows : columns;
            std::vector<double> weights(features);
            for (double& w : weights) w = 0.5 + (rng() % 4) * 0.25;
            const int clusters = 1 + static_cast<int>(rng() % (items < 6 ? items : 6));
            for (char method : {'a', 'm'}) {
                for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's'}) {
                    for (int passes : {0, 1, 4}) {
                        SCOPED_TRACE(testing::Message()
                                     << "trial " << trial << " transpose " << transpose
                                     << " method " << method << " metric " << metric
                                     << " passes " << passes);
                        const Outcome single = run(m, weights, clusters, transpose, passes,
                                                   method, metric, true);
                        for (lacuna::LaneSet set : lane_sets()) {
                            lacuna::force_lane_set(set);
                            const Outcome swept = run(m, weights, clusters, transpose,
                                                      passes, method, metric, false);
                            EXPECT_EQ(swept.ids, single.ids) << lacuna::lane_set_name(set);
                            EXPECT_EQ(swept.error_bits, single.error_bits);
                            EXPECT_EQ(swept.found, single.found);
                        }
                        lacuna::force_lane_set(lacuna::best_lane_set());
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// Items split over threads in blocks: the same partitions, totals and
// counts at 1, 2 and 7 threads.
TEST(KclusterPasses, SameResultsAtAnyThreadCount) {
    std::mt19937 rng(4711);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::bernoulli_distribution gap(0.05), odd(0.002);
    const int rows = 3000, columns = 6;
    std::vector<double> values;
    std::vector<int> present;
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < columns; ++k) {
            values.push_back(odd(rng) ? std::numeric_limits<double>::infinity()
                                      : 3.0 * (i % 5) + noise(rng));
            present.push_back(gap(rng) ? 0 : 1);
        }
    }
    const RowPointerMatrix m(rows, columns, values, present);
    std::vector<double> weights(columns, 1.0);
    weights[2] = 0.7;
    for (char method : {'a', 'm'}) {
        for (char metric : {'e', 'b', 'c', 'u', 's'}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " metric " << metric);
            lacuna::set_thread_count(1);
            const Outcome want = run(m, weights, 7, 0, 3, method, metric, false);
            for (int threads : {2, 7}) {
                lacuna::set_thread_count(threads);
                const Outcome got = run(m, weights, 7, 0, 3, method, metric, false);
                EXPECT_EQ(got.ids, want.ids) << threads;
                EXPECT_EQ(got.error_bits, want.error_bits) << threads;
                EXPECT_EQ(got.found, want.found) << threads;
            }
        }
    }
    lacuna::set_thread_count(1);
}

}  // namespace
