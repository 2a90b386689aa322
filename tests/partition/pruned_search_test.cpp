// The pruned nearest-centroid search of k-means and k-medians against the
// one-pair path, which compares every item with every centroid: the same
// partitions, totals (bit for bit, NaN payloads included) and pass counts
// on data made to stress the bounds and the centroid sums: well-separated
// blobs (most centroids pruned), items wider than the sums' registers,
// exact ties and duplicate items, values whose squares underflow or
// overflow, zero and extreme weights, gaps, and a start with an empty
// cluster.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/random.h"
#include "partition/centroid_rule.h"
#include "partition/kcluster.h"
#include "support/lane_sets.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

struct Data {
    std::string name;
    int rows;
    int columns;
    std::vector<double> values;
    std::vector<int> present;
    std::vector<double> weights;
    int clusters;
};

struct Outcome {
    std::vector<int> ids;
    std::uint64_t error_bits;
    int found;
};

Outcome run(const Data& d, const RowPointerMatrix& m, int transpose, int passes,
            char method, char metric, lacuna::ManyPath path, std::vector<int> start) {
    lacuna::set_random_state(424242, 171717);
    double error = -1.0;
    int found = -7;
    EXPECT_EQ(lacuna::kcluster(d.clusters, m.rows(), m.columns(), m.cdata(), m.cmask(),
                               d.weights.data(), transpose, passes, lacuna::centroid_rule_of(method).value(), metric,
                               start.data(), &error, &found, path),
              lacuna::Status::ok);
    return {start, std::bit_cast<std::uint64_t>(error), found};
}

// Items around `centres` centres, `spread` apart, each value scaled.
Data blobs(std::string name, int rows, int columns, int centres, double scale,
           double gap_share, unsigned seed) {
    Data d{std::move(name), rows, columns, {}, {}, std::vector<double>(columns, 1.0), centres};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> place(-8.0, 8.0);
    std::bernoulli_distribution gap(gap_share);
    std::vector<double> centre(static_cast<std::size_t>(centres) * columns);
    for (double& c : centre) c = place(rng);
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < columns; ++k) {
            const double v = centre[static_cast<std::size_t>(i % centres) * columns + k] +
                             noise(rng);
            d.values.push_back(v * scale);
            d.present.push_back(gap_share > 0.0 && gap(rng) ? 0 : 1);
        }
    }
    return d;
}

std::vector<Data> cases() {
    std::vector<Data> all;
    all.push_back(blobs("separated blobs", 1500, 6, 7, 1.0, 0.0, 1));
    all.push_back(blobs("blobs, some items with gaps", 1500, 6, 7, 1.0, 0.02, 2));
    // Items with gaps have bounds of their own: nearly every item lacks a
    // feature; most items have two or three of eight features, so a
    // centroid's move along them is up to twice its move in their
    // distances' norm (bounds kept as for complete items would prune
    // wrongly).
    all.push_back(blobs("blobs, nearly every item with gaps", 1500, 20, 6, 1.0, 0.2, 13));
    {
        Data d = blobs("items with two or three of eight features", 1500, 8, 6, 1.0, 0.0, 14);
        std::mt19937 rng(15);
        for (int i = 0; i < d.rows; ++i) {
            if (i % 7 == 0) continue;  // some complete items
            const int kept = 2 + static_cast<int>(rng() % 2);
            for (int k = 0; k < d.columns; ++k) d.present[i * d.columns + k] = 0;
            for (int q = 0; q < kept; ++q) d.present[i * d.columns + rng() % d.columns] = 1;
        }
        all.push_back(d);
    }
    // More features than one sweep of a cluster's members sums at once (in
    // registers), and a last group that fills only part of a vector.
    all.push_back(blobs("37 features, some gaps", 900, 37, 6, 1.0, 0.03, 9));
    // Three panels of centroids (two side by side, then one), the last
    // partly filled, over a feature count that is no multiple of four.
    all.push_back(blobs("9 clusters, 7 features", 700, 7, 9, 1.0, 0.0, 12));
    // More clusters than are listed one by one or flagged in one word.
    all.push_back(blobs("40 clusters, some gaps", 1200, 20, 40, 1.0, 0.01, 10));
    // Squares near and below the smallest normal double; squares that
    // overflow to infinity.
    all.push_back(blobs("values near 1e-155", 800, 5, 5, 1e-155, 0.0, 3));
    all.push_back(blobs("values near 1e160", 800, 5, 5, 1e160, 0.0, 4));
    {
        // A coarse lattice: many items at the same point, and many equal
        // distances between an item and two centroids.
        Data d{"lattice with duplicates", 900, 3, {}, {}, {1.0, 1.0, 1.0}, 6};
        std::mt19937 rng(5);
        for (int i = 0; i < d.rows * d.columns; ++i) {
            d.values.push_back(static_cast<double>(rng() % 4));
            d.present.push_back(1);
        }
        all.push_back(d);
    }
    {
        Data d = blobs("zero and uneven weights", 1200, 6, 6, 1.0, 0.0, 6);
        d.weights = {0.0, 2.5, 1e-3, 0.0, 7.0, 1.0};
        all.push_back(d);
    }
    {
        // Weights this small are left to the full search.
        Data d = blobs("tiny weights", 600, 4, 4, 1.0, 0.0, 7);
        d.weights = {1e-300, 1.0, 1.0, 1.0};
        all.push_back(d);
    }
    {
        Data d = blobs("infinities and NaN", 1000, 4, 5, 1.0, 0.0, 8);
        d.values[37] = std::numeric_limits<double>::infinity();
        d.values[401] = -std::numeric_limits<double>::infinity();
        d.values[902] = std::numeric_limits<double>::quiet_NaN();
        all.push_back(d);
    }
    return all;
}

TEST(PrunedSearch, SamePartitionsTotalsAndCountsAsTheFullSearch) {
    for (const Data& d : cases()) {
        const RowPointerMatrix m(d.rows, d.columns, d.values, d.present);
        for (char metric : {'e', 'b'}) {
            for (char method : {'a', 'm'}) {
                for (int passes : {1, 3}) {
                    SCOPED_TRACE(testing::Message() << d.name << " metric " << metric
                                                    << " method " << method << " passes "
                                                    << passes);
                    const std::vector<int> start(d.rows, 0);
                    const Outcome full = run(d, m, 0, passes, method, metric,
                                             lacuna::ManyPath::pair_by_pair, start);
                    // Every instruction set of the sweeps and of the own
                    // distances recomputed four at a time.
                    lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                        const Outcome pruned = run(d, m, 0, passes, method, metric,
                                                   lacuna::ManyPath::sweep, start);
                        EXPECT_EQ(pruned.ids, full.ids);
                        EXPECT_EQ(pruned.error_bits, full.error_bits);
                        EXPECT_EQ(pruned.found, full.found);
                    });
                }
            }
        }
    }
}

// Items as the columns of the matrix, and a given start that leaves a
// cluster empty (its centroid has no feature until an item moves in).
TEST(PrunedSearch, ColumnItemsAndAnEmptyStartingCluster) {
    const Data rows = blobs("separated blobs", 600, 5, 5, 1.0, 0.0, 11);
    std::vector<double> transposed(rows.values.size());
    for (int i = 0; i < rows.rows; ++i) {
        for (int k = 0; k < rows.columns; ++k) {
            transposed[static_cast<std::size_t>(k) * rows.rows + i] =
                rows.values[static_cast<std::size_t>(i) * rows.columns + k];
        }
    }
    const RowPointerMatrix by_rows(rows.rows, rows.columns, rows.values);
    const RowPointerMatrix by_columns(rows.columns, rows.rows, transposed);
    std::vector<int> start(rows.rows);
    for (int i = 0; i < rows.rows; ++i) start[i] = i % (rows.clusters - 1);  // none in the last
    for (char metric : {'e', 'b'}) {
        SCOPED_TRACE(metric);
        const Outcome full = run(rows, by_rows, 0, 0, 'a', metric,
                                 lacuna::ManyPath::pair_by_pair, start);
        EXPECT_EQ(run(rows, by_rows, 0, 0, 'a', metric, lacuna::ManyPath::sweep, start).ids,
                  full.ids);
        const Outcome columns = run(rows, by_columns, 1, 0, 'a', metric,
                                    lacuna::ManyPath::sweep, start);
        EXPECT_EQ(columns.ids, full.ids);
        EXPECT_EQ(columns.error_bits, full.error_bits);
    }
}

TEST(PrunedSearch, SameResultsAtAnyThreadCount) {
    // Six features (a thread's piece of a centroid in registers) and twenty
    // (in the centroid's row, or split in eights when few clusters change).
    for (const Data& d : {blobs("blobs, some items with gaps", 4000, 6, 9, 1.0, 0.01, 21),
                          blobs("twenty features, some gaps", 3000, 20, 5, 1.0, 0.01, 22)}) {
        const RowPointerMatrix m(d.rows, d.columns, d.values, d.present);
        const std::vector<int> start(d.rows, 0);
        for (char metric : {'e', 'b'}) {
            SCOPED_TRACE(testing::Message() << d.name << " metric " << metric);
            const Outcome want =
                run(d, m, 0, 3, 'a', metric, lacuna::ManyPath::pair_by_pair, start);
            for (int threads : {1, 2, 7}) {
                lacuna::set_thread_count(threads);
                const Outcome got = run(d, m, 0, 3, 'a', metric, lacuna::ManyPath::sweep, start);
                EXPECT_EQ(got.ids, want.ids) << threads;
                EXPECT_EQ(got.error_bits, want.error_bits) << threads;
                EXPECT_EQ(got.found, want.found) << threads;
            }
        }
    }
    lacuna::set_thread_count(1);
}

}  // namespace
