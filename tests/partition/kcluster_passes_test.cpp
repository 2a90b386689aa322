/*
 * Runs k-clustering from one fixed random state and requires the same partition, total and found
 * count however the work is carried out: pair by pair or swept, on different instruction sets, on
 * different numbers of threads, with items as rows or as columns. Two tests compare kcluster with
 * itself; the other two compare it with a plain iteration written out below. Each run resets the
 * generator first, so both sides of a comparison begin from the same random assignments. The
 * forced lane set and the thread count outlive a call, so the tests that change them set them
 * back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/random.h"
#include "support/row_pointer_matrix.h"
#include "partition/centroid_rule.h"
#include "partition/cluster_centroids.h"
#include "partition/kcluster.h"

namespace {

using lacuna_test::RowPointerMatrix;

struct Outcome {
    std::vector<int> ids;
    // The total is held as its bit pattern, since a NaN never equals itself as a double, and since
    // 0.0 and -0.0 would compare equal. Integer equality accepts the same NaN and tells the two
    // zeros apart.
    std::uint64_t error_bits;
    int found;
};

// One run of the pass loop from a fixed generator state, the distances to
// the centroids either swept together or called one by one.
Outcome run(const RowPointerMatrix& m, const std::vector<double>& weights,
            int clusters, int transpose, int passes, char method, char metric,
            bool one_at_a_time) {
    // With transpose 0 the rows are clustered, otherwise the columns. The ids need one entry per
    // item, while the caller sizes the weights by the other dimension.
    const int items = transpose == 0 ? m.rows() : m.columns();
    std::vector<int> ids(items, 0);
    // The generator is shared by all runs and moves on as passes draw from it. Without the reset,
    // a second run would start from other assignments and the comparison would mean nothing.
    lacuna::set_random_state(123456789, 987654321);
    double error = -1.0;
    int found = -7;
    const lacuna::Status status = lacuna::kcluster(clusters, m.rows(), m.columns(), m.cdata(), m.cmask(),
                     weights.data(), transpose, passes, lacuna::centroid_rule_of(method).value(), metric, ids.data(),
                     &error, &found,
                     one_at_a_time ? lacuna::ManyPath::pair_by_pair
                                   : lacuna::ManyPath::sweep);
    // An EXPECT, because a fatal ASSERT returns without a value and cannot stand in a function
    // that returns an Outcome.
    EXPECT_EQ(status, lacuna::Status::ok);
    return {ids, std::bit_cast<std::uint64_t>(error), found};
}

// Every instruction set of the sweep; the widest again afterwards.
std::vector<lacuna::LaneSet> lane_sets() {
    std::vector<lacuna::LaneSet> sets;
    for (auto s : {lacuna::LaneSet::plain, lacuna::LaneSet::sse2, lacuna::LaneSet::avx2}) {
        // Sets the processor lacks are skipped, so the number of comparisons depends on the
        // machine.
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
            // The weights are 0.5, 0.75, 1.0 or 1.25, all exact in binary, so the weights
            // themselves bring in no rounding.
            for (double& w : weights) w = 0.5 + (rng() % 4) * 0.25;
            // Gives 1 up to the smaller of items and 6, so there are never more clusters than
            // items. With 3 columns as items the range is 1 to 3; with 30 rows it is 1 to 6.
            const int clusters = 1 + static_cast<int>(rng() % (items < 6 ? items : 6));
            for (char method : {'a', 'm'}) {
                for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's'}) {
                    for (int passes : {0, 1, 4}) {
                        SCOPED_TRACE(testing::Message()
                                     << "trial " << trial << " transpose " << transpose
                                     << " method " << method << " metric " << metric
                                     << " passes " << passes);
                        // The pair-by-pair outcome is computed once and serves as the yardstick
                        // for each lane set in the loop below.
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
                        // Must follow the loop: the next combination's yardstick and the later
                        // tests would otherwise run under whichever set was forced last.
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
            // Of the 18000 values about 36 become infinite. The others form five groups centred at
            // 0, 3, 6, 9 and 12 in every feature, and 7 clusters are asked for, so some groups
            // have to be split.
            values.push_back(odd(rng) ? std::numeric_limits<double>::infinity()
                                      : 3.0 * (i % 5) + noise(rng));
            present.push_back(gap(rng) ? 0 : 1);
        }
    }
    const RowPointerMatrix m(rows, columns, values, present);
    std::vector<double> weights(columns, 1.0);
    // 0.7 has no exact binary form, so weighted terms round, and adding them in a different order
    // can show in the bits of the total.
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
    // Later tests that do not choose a count themselves rely on finding one thread here.
    lacuna::set_thread_count(1);
}

}  // namespace

namespace {

// The passes written out plainly, items as rows: every centroid computed
// from scratch at every step, every item compared with every centroid by
// the one-pair measure, the total added as the items are visited (a NaN
// total keeps the first NaN), a copy of the assignment taken before steps
// 0, 20, 40, 80, ...
Outcome reference_passes(const RowPointerMatrix& m, const std::vector<double>& weights,
                         int clusters, int passes, char method, char metric) {
    const int items = m.rows(), features = m.columns();
    // This has to be the state that run() sets. The passes below draw their assignments from it in
    // sequence, so pass p here begins where pass p of the library does.
    lacuna::set_random_state(123456789, 987654321);
    std::vector<double> centroid_values(static_cast<std::size_t>(clusters) * features);
    std::vector<int> centroid_present(centroid_values.size());
    // The row pointers lead into the two flat vectors, which must not be resized from here on. The
    // centroid view reads the same storage, so it sees the new centroids after each recomputation
    // without being rebuilt.
    std::vector<double*> centroid_rows;
    std::vector<int*> centroid_masks;
    for (int j = 0; j < clusters; ++j) {
        centroid_rows.push_back(centroid_values.data() + static_cast<std::size_t>(j) * features);
        centroid_masks.push_back(centroid_present.data() + static_cast<std::size_t>(j) * features);
    }
    const lacuna::ItemView data(items, features, m.cdata(), m.cmask(), 0);
    const lacuna::ItemView centroids(clusters, features, centroid_rows.data(),
                                     centroid_masks.data(), 0);
    const lacuna::DistanceMeasure measure(metric, weights.data(), features);
    std::vector<double> scratch(items);
    std::vector<int> ids(items), best_ids, saved;
    double best_total = 0.0;
    int found = 0;
    for (int pass = 0; pass < passes; ++pass) {
        lacuna::random_assignment(clusters, items, ids.data());
        std::vector<int> sizes(clusters, 0);
        for (int id : ids) sizes[id] += 1;
        // With DBL_MAX as the previous total, any finite first total below it counts as a fall. An
        // infinite or NaN first total does not, and the pass ends after one step.
        double previous = DBL_MAX, total = 0.0;
        for (long step = 0, period = 10;; ++step) {
            // The period doubles as soon as a copy is taken: step 0 raises it from 10 to 20, step
            // 20 to 40, step 40 to 80. Hence no copy at step 10. Comparing with an older copy also
            // catches assignments that go round in a cycle.
            if (step % period == 0) {
                saved = ids;
                period *= 2;
            }
            if (method == 'a') {
                lacuna::cluster_means(clusters, items, features, m.cdata(), m.cmask(),
                                      ids.data(), centroid_rows.data(),
                                      centroid_masks.data(), 0);
            } else {
                lacuna::cluster_medians_by_scanning(clusters, items, features, m.cdata(),
                                                    m.cmask(), ids.data(),
                                                    centroid_rows.data(),
                                                    centroid_masks.data(), 0,
                                                    scratch.data());
            }
            total = 0.0;
            for (int i = 0; i < items; ++i) {
                const int own = ids[i];
                // The last member of a cluster stays, so no cluster is emptied. Its distance is
                // left out of the total as well, which any faster path has to copy to match the
                // bits.
                if (sizes[own] == 1) continue;
                // The search starts from the item's own cluster and moves only on a strictly
                // smaller distance, so ties keep the item where it is. If the own distance is NaN
                // the comparison is false for every j, and the item stays too.
                double nearest_distance = measure(data, i, centroids, own);
                int nearest = own;
                for (int j = 0; j < clusters; ++j) {
                    const double d = measure(data, i, centroids, j);
                    if (j != own && nearest_distance > d) {
                        nearest_distance = d;
                        nearest = j;
                    }
                }
                // Sizes change at once, while the centroids wait for the next step. In a cluster
                // of two, once the first item has left, the second finds a size of 1 and is held.
                // For an item that stays, the two updates cancel.
                sizes[own] -= 1;
                sizes[nearest] += 1;
                ids[i] = nearest;
                total = total == total ? total + nearest_distance : total;
            }
            // Written as a negated less-than so that a NaN total ends the pass. The ids and total
            // of this last step are what the pass reports, even if the total has risen.
            if (!(total < previous) || ids == saved) break;
            previous = total;
        }
        // Cluster numbers are arbitrary, so partitions are compared through a map from best ids to
        // current ids. {0,0,1} and {2,2,0} agree with 0 to 2 and 1 to 0. In pass 0 there is no
        // best yet, and the starting value of same keeps best_ids from being indexed.
        std::vector<int> map(clusters, -1);
        bool same = pass > 0;
        for (int i = 0; same && i < items; ++i) {
            int& to = map[best_ids[i]];
            if (to == -1) to = ids[i];
            same = to == ids[i];
        }
        // A different partition replaces the best only with a strictly lower total, and the count
        // restarts at 1. The same partition raises the count but leaves the stored ids and total
        // alone. Should the first total be NaN, no later pass can replace it.
        if (pass == 0 || (!same && total < best_total)) {
            best_ids = ids;
            best_total = total;
            found = 1;
        } else if (same) {
            found += 1;
        }
    }
    return {best_ids, std::bit_cast<std::uint64_t>(best_total), found};
}

// Many steps per pass (blobs that overlap), on the pruned path ('e', 'b'),
// the swept path and on threads, the items as rows and as columns; a few
// infinite values make NaN totals in some passes.  The passes end where the plain iteration ends them, with
// its totals bit for bit.
TEST(KclusterPasses, PassesEndAsThePlainIterationEndsThem) {
    std::mt19937 rng(2027);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double infinite_share : {0.0, 0.0005}) {
        std::bernoulli_distribution infinite(infinite_share);
        const int rows = 1500, columns = 5;
        std::vector<double> values;
        for (int i = 0; i < rows; ++i) {
            for (int k = 0; k < columns; ++k) {
                values.push_back(infinite(rng) ? std::numeric_limits<double>::infinity()
                                               : 1.5 * (i % 3) + noise(rng));
            }
        }
        const RowPointerMatrix m(rows, columns, values,
                                 std::vector<int>(values.size(), 1));
        // The same items as the columns of the transpose.
        std::vector<double> transposed(values.size());
        for (int i = 0; i < rows; ++i) {
            // Item i, feature k moves from position i * columns + k to k * rows + i. The weights
            // stay per feature, so one vector serves both orientations.
            for (int k = 0; k < columns; ++k) transposed[k * rows + i] = values[i * columns + k];
        }
        const RowPointerMatrix t(columns, rows, transposed,
                                 std::vector<int>(values.size(), 1));
        std::vector<double> weights(columns, 1.0);
        weights[1] = 0.5;
        for (char method : {'a', 'm'}) {
            // 40 clusters: more than the bounds keep in one word of moved
            // clusters, some of them tiny.
            const std::pair<char, int> cases[] = {{'e', 6}, {'b', 6}, {'c', 6}, {'e', 40}};
            for (const auto& [metric, clusters] : cases) {
                // Computed once per case, outside the thread loop, so both thread counts and the
                // transposed run answer to the same outcome.
                const Outcome want = reference_passes(m, weights, clusters, 4, method, metric);
                for (int threads : {1, 2}) {
                    SCOPED_TRACE(testing::Message()
                                 << "share " << infinite_share << " method " << method
                                 << " metric " << metric << " clusters " << clusters
                                 << " threads " << threads);
                    lacuna::set_thread_count(threads);
                    const Outcome got = run(m, weights, clusters, 0, 4, method, metric, false);
                    EXPECT_EQ(got.ids, want.ids);
                    EXPECT_EQ(got.error_bits, want.error_bits);
                    EXPECT_EQ(got.found, want.found);
                }
                lacuna::set_thread_count(1);
                const Outcome crosswise = run(t, weights, clusters, 1, 4, method, metric, false);
                EXPECT_EQ(crosswise.ids, want.ids) << method << metric;
                EXPECT_EQ(crosswise.error_bits, want.error_bits) << method << metric;
                EXPECT_EQ(crosswise.found, want.found) << method << metric;
            }
        }
    }
    lacuna::set_thread_count(1);
}

}  // namespace

namespace {

// The stale-distance path on one thread in every instruction set: the
// same passes as the plain iteration.  Clusters of a few items each can
// be down to one member, so their steps form the total after steps whose
// fall was proved.
TEST(KclusterPasses, StaleDistancesGiveThePlainPassesInEveryLaneSet) {
    struct Shape {
        int rows, columns, clusters;
    };
    // The first shape has 250 items per cluster on average, the second only 5, which is where
    // clusters shrink to a single member.
    for (const Shape shape : {Shape{1500, 5, 6}, Shape{300, 3, 60}}) {
        std::mt19937 rng(99);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> values;
        for (int i = 0; i < shape.rows; ++i) {
            for (int k = 0; k < shape.columns; ++k) values.push_back(1.5 * (i % 3) + noise(rng));
        }
        const RowPointerMatrix m(shape.rows, shape.columns, values,
                                 std::vector<int>(values.size(), 1));
        const std::vector<double> weights(shape.columns, 1.0);
        lacuna::set_thread_count(1);
        const Outcome want = reference_passes(m, weights, shape.clusters, 4, 'a', 'e');
        for (lacuna::LaneSet set : lane_sets()) {
            lacuna::force_lane_set(set);
            const Outcome got = run(m, weights, shape.clusters, 0, 4, 'a', 'e', false);
            SCOPED_TRACE(testing::Message() << lacuna::lane_set_name(set) << " clusters "
                                            << shape.clusters);
            EXPECT_EQ(got.ids, want.ids);
            EXPECT_EQ(got.error_bits, want.error_bits);
            EXPECT_EQ(got.found, want.found);
        }
    }
    lacuna::force_lane_set(lacuna::best_lane_set());
}

}  // namespace
