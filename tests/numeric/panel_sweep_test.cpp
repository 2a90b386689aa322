// The packed sweep in every instruction set against the one-pair measure,
// bit for bit, on values with infinities, NaN, signed zeros and extreme
// magnitudes, junk behind missing entries, odd weights, both orientations,
// and items with and without gaps side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna::LaneSet;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A set that reports itself unavailable is skipped, not failed, so a passing run speaks only for
// the sets of the machine it ran on.
std::vector<LaneSet> available_sets() {
    std::vector<LaneSet> sets;
    for (LaneSet s : {LaneSet::plain, LaneSet::sse2, LaneSet::avx2}) {
        if (lacuna::lane_set_available(s)) sets.push_back(s);
    }
    return sets;
}

// Restores the widest set when a test that forced one ends.
struct ForcedLanes {
    explicit ForcedLanes(LaneSet set) { lacuna::force_lane_set(set); }
    // Runs at the end of the scope, also when a failed ASSERT returns early, so a forced set does
    // not leak into later tests. It goes back to the best set and not to the one in force before,
    // so nested objects would not restore the outer choice.
    ~ForcedLanes() { lacuna::force_lane_set(lacuna::best_lane_set()); }
};

// Values, a share of them awkward; `ties` rounds the plain ones so that
// ranks tie.
std::vector<double> awkward_values(std::size_t count, std::mt19937& rng, bool ties,
                                   double special_share = 0.02) {
    const double special[] = {0.0, -0.0, kInf, -kInf, kNaN, 1e-300, -1e300,
                              4.9e-324, 1.0, 2.0};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> uniform(-5.0, 5.0);
    std::bernoulli_distribution use_special(special_share);
    std::vector<double> v(count);
    for (double& x : v) {
        x = use_special(rng) ? special[pick(rng)] : uniform(rng);
        // Rounding leaves only the whole numbers from -5 to 5 among the uniform values, hence many
        // ties, and turns small negative ones such as -0.3 into -0.0. Infinities and NaN pass
        // through unchanged.
        if (ties && std::isfinite(x)) x = std::round(x);
    }
    return v;
}

// Most items have every feature (so that whole panels of them occur); the
// others miss some.  Presence is written as 1 or -4, both meaning present.
std::vector<int> presence(int items, int n, std::mt19937& rng) {
    std::vector<int> p(static_cast<std::size_t>(items) * n, 1);
    std::bernoulli_distribution gappy(0.2), present(0.75);
    for (int i = 0; i < items; ++i) {
        // Gaps are decided once per item: about one item in five is gappy and then misses about a
        // quarter of its features.
        const bool gaps = gappy(rng);
        for (int k = 0; k < n; ++k) {
            int& f = p[static_cast<std::size_t>(i) * n + k];
            // The condition groups as (!gaps || present(rng)), so a complete item never draws from
            // present and gets a nonzero flag for each feature.
            f = !gaps || present(rng) ? (rng() % 3 == 0 ? -4 : 1) : 0;
        }
    }
    return p;
}

std::vector<double> odd_weights(int n, std::mt19937& rng) {
    std::vector<double> w(n);
    for (double& x : w) {
        const unsigned r = rng() % 12;
        // Of the twelve equally likely draws, four give zero of either sign, a negative weight and
        // 1e-310, which is below the smallest normal double. The others run from 0.01 (r = 9) to
        // 2.41 (r = 8).
        x = r == 0 ? 0.0 : r == 1 ? -0.0 : r == 2 ? -1.5 : r == 3 ? 1e-310 : 0.3 * (r % 9) + 0.01;
    }
    // About one weight vector in five gets a single NaN. The test of n must come first, since
    // rng() % n with n = 0 is undefined.
    if (n > 0 && rng() % 5 == 0) w[rng() % n] = kNaN;
    return w;
}

// The sweep's distances with every NaN taken from the one-pair measure,
// as the callers do.
std::vector<double> swept(const lacuna::PanelSweep& sweep,
                          const lacuna::DistanceMeasure& measure,
                          const lacuna::ItemView& x, int i,
                          const lacuna::ItemView& y, int count, LaneSet set) {
    std::vector<double> got(count, -7.0);
    sweep.distances(x, i, count, got.data(), set);
    for (int j = 0; j < count; ++j) {
        // A NaN from the sweep only sends the pair back to the measure; a number is kept exactly
        // as the sweep wrote it, and that is what the comparisons then judge. An entry left at
        // -7.0 is not NaN and so is not covered up.
        if (std::isnan(got[j])) got[j] = measure(x, i, y, j);
    }
    return got;
}

TEST(PanelSweep, EveryLaneSetGivesTheOnePairBits) {
    std::mt19937 rng(8128);
    const char metrics[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'E', 'q', 'B'};
    for (int trial = 0; trial < 50; ++trial) {
        const int probes = 1 + static_cast<int>(rng() % 4);
        const int others = 1 + static_cast<int>(rng() % 23);
        const int n = trial == 0 ? 0 : static_cast<int>(rng() % 30);  // no feature, too
        const bool ties = trial % 3 == 0;
        const double special_share = trial % 2 == 0 ? 0.0 : 0.03;
        const RowPointerMatrix a(probes, n,
                                 awkward_values(static_cast<std::size_t>(probes) * n, rng, ties,
                                                special_share),
                                 presence(probes, n, rng));
        const RowPointerMatrix b(others, n,
                                 awkward_values(static_cast<std::size_t>(others) * n, rng, ties,
                                                special_share),
                                 presence(others, n, rng));
        const RowPointerMatrix at = a.transposed();
        const RowPointerMatrix bt = b.transposed();
        // Unit weights take kernels of their own (no weight products, the
        // shared weight counted).
        const std::vector<double> weights =
            trial % 4 == 1 ? std::vector<double>(n, 1.0) : odd_weights(n, rng);
        for (char metric : metrics) {
            const lacuna::DistanceMeasure measure(metric, weights.data(), n);
            for (int transpose : {0, 1}) {
                const RowPointerMatrix& xm = transpose == 0 ? a : at;
                const RowPointerMatrix& ym = transpose == 0 ? b : bt;
                const auto x = lacuna_test::view_of(n, xm.cdata(), xm.cmask(), transpose);
                const auto y = transpose == 0
                                   ? lacuna::ItemView(others, n, ym.cdata(), ym.cmask(), 0)
                                   : lacuna::ItemView(n, others, ym.cdata(), ym.cmask(), 1);
                lacuna::PanelSweep sweep(measure.kind(), weights.data(), n, others);
                ASSERT_TRUE(sweep.ok());
                sweep.pack(y, others);
                const int count = 1 + static_cast<int>(rng() % others);
                for (LaneSet set : available_sets()) {
                    for (int i = 0; i < probes; ++i) {
                        const auto got = swept(sweep, measure, x, i, y, count, set);
                        for (int j = 0; j < count; ++j) {
                            const double want = measure(x, i, y, j);
                            ASSERT_TRUE(same_bits(got[j], want))
                                << "metric " << metric << " set " << lacuna::lane_set_name(set)
                                << " transpose " << transpose << " n " << n << " i " << i
                                << " j " << j << ": " << got[j] << " vs " << want;
                        }
                    }
                }
            }
        }
    }
}

// Complete items swept several at a time: each item's distances have the
// bits of its own query, in every instruction set, for partly filled
// panels, feature counts that are no multiple of four, zero, tiny and
// uneven weights, and values whose squares or differences overflow (to
// infinity, and to NaN where infinities meet); a batch said to hold only
// numbers holds no NaN.
TEST(PanelSweep, BatchOfCompleteItemsHasTheBitsOfEachItemsQuery) {
    std::mt19937 rng(2718);
    bool said_all_numbers = false;
    struct Shape {
        int features;
        int packed;
    };
    const Shape shapes[] = {{0, 3}, {1, 1}, {3, 5}, {7, 8}, {20, 8}, {5, 37}, {9, 12}};
    for (const Shape& shape : shapes) {
        const int n = shape.features;
        const int packed = shape.packed;
        const int probes = 9;
        std::vector<double> cells = awkward_values(static_cast<std::size_t>(packed) * n, rng,
                                                   false, 0.05);
        std::vector<double> items = awkward_values(static_cast<std::size_t>(probes) * n, rng,
                                                   false, 0.05);
        if (n > 0) {
            items[0] = 1e300;    // squares to infinity
            cells[0] = -1e300;
            items[n] = kInf;     // differences of infinities: NaN
            cells[std::min<std::size_t>(cells.size() - 1, n)] = kInf;
        }
        const RowPointerMatrix a(probes, n, items);
        const RowPointerMatrix b(packed, n, cells);
        const lacuna::ItemView x(probes, n, a.cdata(), a.cmask(), 0);
        const lacuna::ItemView y(packed, n, b.cdata(), b.cmask(), 0);
        std::vector<std::vector<double>> weight_sets = {std::vector<double>(n, 1.0),
                                                        std::vector<double>(n, 0.0)};
        std::vector<double> uneven(n);
        for (int k = 0; k < n; ++k) uneven[k] = k % 3 == 0 ? 0.0 : k % 3 == 1 ? 2.75 : 1e-310;
        weight_sets.push_back(uneven);
        for (const auto& weights : weight_sets) {
            for (char metric : {'e', 'b'}) {
                const lacuna::DistanceMeasure measure(metric, weights.data(), n);
                lacuna::PanelSweep sweep(measure.kind(), weights.data(), n, packed);
                ASSERT_TRUE(sweep.ok());
                sweep.pack(y, packed);
                lacuna::PanelProbe probe(sweep);
                ASSERT_TRUE(probe.ok());
                for (LaneSet set : available_sets()) {
                    for (int batch = 1; batch <= lacuna::kBatchItems; ++batch) {
                        // Items in no order, one of them twice.
                        std::vector<int> chosen(batch);
                        for (int u = 0; u < batch; ++u) chosen[u] = (3 * u + batch) % probes;
                        if (batch > 2) chosen[2] = chosen[0];
                        const int count = 1 + static_cast<int>(rng() % packed);
                        bool all_numbers = false;
                        ASSERT_TRUE(sweep.distances_of_complete(probe, x, chosen.data(), batch,
                                                                count, set, &all_numbers));
                        said_all_numbers |= all_numbers;
                        for (int u = 0; u < batch; ++u) {
                            const std::vector<double> got(sweep.batch_row(probe, u),
                                                          sweep.batch_row(probe, u) + count);
                            std::vector<double> want(count);
                            sweep.distances(x, chosen[u], count, want.data(), set, true);
                            for (int j = 0; j < count; ++j) {
                                // A NaN's sign may differ between the two (which
                                // operand of a NaN-making operation the compiler
                                // puts first); callers take a NaN from the
                                // one-pair measure.
                                ASSERT_FALSE(all_numbers && std::isnan(got[j]));
                                const bool both_nan = std::isnan(got[j]) && std::isnan(want[j]);
                                ASSERT_TRUE(both_nan || same_bits(got[j], want[j]))
                                    << metric << " " << lacuna::lane_set_name(set) << " n "
                                    << n << " batch " << batch << " u " << u << " j " << j
                                    << ": " << got[j] << " vs " << want[j];
                                const double pair = measure(x, chosen[u], y, j);
                                if (!std::isnan(got[j])) ASSERT_TRUE(same_bits(got[j], pair));
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_TRUE(said_all_numbers);
}

// Items that lack features swept several at a time against complete
// packed items: each item's distances have the bits of its own query (the
// masked kernels), in every instruction set, with complete items among
// them, an item with no feature at all, infinities and NaN behind the
// missing entries (never read), and zero, tiny and uneven weights (a
// shared weight of zero gives 0).
TEST(PanelSweep, BatchOfItemsWithGapsHasTheBitsOfEachItemsQuery) {
    std::mt19937 rng(1618);
    struct Shape {
        int features;
        int packed;
    };
    const Shape shapes[] = {{1, 2}, {3, 5}, {7, 8}, {20, 8}, {6, 37}};
    for (const Shape& shape : shapes) {
        const int n = shape.features;
        const int packed = shape.packed;
        const int probes = 11;
        std::vector<double> items = awkward_values(static_cast<std::size_t>(probes) * n, rng,
                                                   false, 0.05);
        std::vector<int> present(static_cast<std::size_t>(probes) * n);
        std::bernoulli_distribution here(0.7);
        for (std::size_t c = 0; c < present.size(); ++c) {
            present[c] = here(rng) ? (c % 3 == 0 ? -4 : 1) : 0;
            if (present[c] == 0) items[c] = c % 2 == 0 ? kNaN : kInf;
        }
        for (int k = 0; k < n; ++k) {
            present[k] = 0;          // item 0 has no feature
            present[n + k] = 1;      // item 1 has every one
        }
        const RowPointerMatrix a(probes, n, items, present);
        const RowPointerMatrix b(packed, n, awkward_values(static_cast<std::size_t>(packed) * n,
                                                           rng, false, 0.05));
        const lacuna::ItemView x(probes, n, a.cdata(), a.cmask(), 0);
        const lacuna::ItemView y(packed, n, b.cdata(), b.cmask(), 0);
        std::vector<double> uneven(n);
        for (int k = 0; k < n; ++k) uneven[k] = k % 3 == 0 ? 0.0 : k % 3 == 1 ? 2.75 : 1e-310;
        const std::vector<std::vector<double>> weight_sets = {
            std::vector<double>(n, 1.0), std::vector<double>(n, 0.0), uneven};
        for (const auto& weights : weight_sets) {
            for (char metric : {'e', 'b'}) {
                const lacuna::DistanceMeasure measure(metric, weights.data(), n);
                lacuna::PanelSweep sweep(measure.kind(), weights.data(), n, packed);
                ASSERT_TRUE(sweep.ok());
                sweep.pack(y, packed);
                lacuna::PanelProbe probe(sweep);
                ASSERT_TRUE(probe.ok());
                for (LaneSet set : available_sets()) {
                    for (int batch = 1; batch <= lacuna::kGappedBatchItems; ++batch) {
                        std::vector<int> chosen(batch);
                        for (int u = 0; u < batch; ++u) chosen[u] = (5 * u + batch) % probes;
                        if (batch > 2) chosen[2] = chosen[0];
                        const int count = 1 + static_cast<int>(rng() % packed);
                        // The flags from the mask rows, then from presence
                        // words: the same bits.
                        std::vector<std::uint64_t> words(probes, 0);
                        for (int i = 0; i < probes; ++i) {
                            for (int k = 0; k < n; ++k) {
                                words[i] |= std::uint64_t{a.cmask()[i][k] != 0 ? 1u : 0u} << k;
                            }
                        }
                        for (const std::uint64_t* given : {static_cast<const std::uint64_t*>(nullptr),
                                                           static_cast<const std::uint64_t*>(words.data())}) {
                        ASSERT_TRUE(sweep.distances_of_gapped(probe, x, chosen.data(), batch,
                                                              count, set, given));
                        for (int u = 0; u < batch; ++u) {
                            const std::vector<double> got(sweep.batch_row(probe, u),
                                                          sweep.batch_row(probe, u) + count);
                            std::vector<double> want(count);
                            sweep.distances(x, chosen[u], count, want.data(), set);
                            for (int j = 0; j < count; ++j) {
                                // A NaN's sign may differ (see above).
                                const bool both_nan = std::isnan(got[j]) && std::isnan(want[j]);
                                ASSERT_TRUE(both_nan || same_bits(got[j], want[j]))
                                    << metric << " " << lacuna::lane_set_name(set) << " n "
                                    << n << " item " << chosen[u] << " j " << j << ": "
                                    << got[j] << " vs " << want[j];
                                const double pair = measure(x, chosen[u], y, j);
                                if (!std::isnan(got[j])) ASSERT_TRUE(same_bits(got[j], pair));
                            }
                        }
                        }
                    }
                }
            }
        }
    }
}

// Where the batches cannot hold the bits they decline, writing nothing:
// other measures, items as columns, a packed item with a gap.
TEST(PanelSweep, BatchDeclinesWhatItCannotSum) {
    const int n = 5;
    std::mt19937 rng(99);
    const RowPointerMatrix a(4, n, awkward_values(4 * n, rng, false, 0.0));
    std::vector<int> gap(6 * n, 1);
    gap[4 * n + 2] = 0;
    const RowPointerMatrix b(6, n, awkward_values(6 * n, rng, false, 0.0), gap);
    const RowPointerMatrix at = a.transposed();
    const std::vector<double> weights(n, 1.0);
    const lacuna::ItemView rows(4, n, a.cdata(), a.cmask(), 0);
    const lacuna::ItemView columns(n, 4, at.cdata(), at.cmask(), 1);
    const lacuna::ItemView y(6, n, b.cdata(), b.cmask(), 0);
    const int items[4] = {0, 1, 2, 3};
    for (char metric : {'e', 'c', 's'}) {
        const lacuna::DistanceMeasure measure(metric, weights.data(), n);
        lacuna::PanelSweep sweep(measure.kind(), weights.data(), n, 6);
        ASSERT_TRUE(sweep.ok());
        sweep.pack(y, 6);
        lacuna::PanelProbe probe(sweep);
        for (LaneSet set : available_sets()) {
            const bool differences = metric == 'e';
            // The first panel is complete, the second holds the gap.
            EXPECT_EQ(sweep.distances_of_complete(probe, rows, items, 4, 4, set), differences);
            EXPECT_FALSE(sweep.distances_of_complete(probe, rows, items, 4, 6, set));
            EXPECT_FALSE(sweep.distances_of_complete(probe, columns, items, 4, 4, set));
            EXPECT_EQ(sweep.distances_of_gapped(probe, rows, items, 4, 4, set), differences);
            EXPECT_FALSE(sweep.distances_of_gapped(probe, rows, items, 4, 6, set));
            EXPECT_FALSE(sweep.distances_of_gapped(probe, columns, items, 4, 4, set));
        }
    }
}

TEST(PanelSweep, RepackedItemIsMeasuredWithItsNewValues) {
    std::mt19937 rng(31);
    const int n = 9;
    // Not const, unlike the other matrices, because its cells and flags are edited while the view
    // y points at them.
    RowPointerMatrix cells(6, n, awkward_values(6 * n, rng, false));
    const RowPointerMatrix probe(1, n, awkward_values(n, rng, false));
    const std::vector<double> weights(n, 1.0);
    for (char metric : {'e', 'c', 's'}) {
        const lacuna::DistanceMeasure measure(metric, weights.data(), n);
        const lacuna::ItemView y(6, n, cells.cdata(), cells.cmask(), 0);
        const lacuna::ItemView x(1, n, probe.cdata(), probe.cmask(), 0);
        lacuna::PanelSweep sweep(measure.kind(), weights.data(), n, 6);
        sweep.pack(y, 6);
        // The edits come after pack(), so the panels still hold the old item 4 and the complete
        // item 5 until the repack calls. The one-pair measure reads through the view and sees the
        // new values at once.
        cells.at(4, 2) = 123.0;
        cells.present(5, 3) = 0;  // a gap appears in the last panel
        sweep.repack(y, 4);
        sweep.repack(y, 5);
        for (LaneSet set : available_sets()) {
            // All six items are swept, not just the two repacked ones, so a repack that disturbs
            // its neighbours is caught as well.
            const auto got = swept(sweep, measure, x, 0, y, 6, set);
            for (int j = 0; j < 6; ++j) {
                EXPECT_TRUE(same_bits(got[j], measure(x, 0, y, j))) << metric << " " << j;
            }
        }
        // Puts the flag back so that the next metric packs item 5 complete and meets the gap as a
        // change again.
        cells.present(5, 3) = 1;
    }
}

TEST(PanelSweep, KendallHasNoPanels) {
    const double w[2] = {1.0, 1.0};
    // Code that builds a sweep has to ask ok() before packing; for Kendall the answer is no,
    // although the weights and sizes are the same as in the Spearman case.
    EXPECT_FALSE(lacuna::PanelSweep(lacuna::MeasureKind::kendall, w, 2, 4).ok());
    EXPECT_TRUE(lacuna::PanelSweep(lacuna::MeasureKind::spearman, w, 2, 4).ok());
}

// The first entry of two triangles whose bits differ, as "i j", or "" when
// every entry agrees.
std::string first_differing_entry(const lacuna::DistanceMatrix& got,
                                  const lacuna::DistanceMatrix& want, int items) {
    // Row i holds entries 0 to i - 1, so row 0 has none and the diagonal is never read. NaN
    // entries must agree in their bits too, since no exception is made for them here.
    for (int i = 1; i < items; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!same_bits(got[i][j], want[i][j])) {
                return std::to_string(i) + " " + std::to_string(j);
            }
        }
    }
    return "";
}

// The whole matrix, built in each lane set, against the pair-by-pair one.
TEST(PanelSweep, DistanceMatrixOfEveryLaneSetIsThePairByPairMatrix) {
    std::mt19937 rng(4242);
    const int items = 23;
    const int n = 17;
    const RowPointerMatrix m(items, n, awkward_values(items * n, rng, true),
                             presence(items, n, rng));
    const std::vector<double> weights = odd_weights(n, rng);
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'}) {
        const lacuna::ItemView view(items, n, m.cdata(), m.cmask(), 0);
        // The reference is forced onto the pair-by-pair path, so it uses no panels. That also lets
        // 'k' take part: its matrix must come out right although it cannot be swept.
        const lacuna::DistanceMeasure plain(metric, weights.data(), n, 0,
                                            lacuna::ManyPath::pair_by_pair);
        const lacuna::DistanceMatrix want = lacuna::build_distance_matrix(view, plain);
        ASSERT_TRUE(want);
        for (LaneSet set : available_sets()) {
            // Declared inside the loop so that each set is undone before the next is forced; the
            // matrix must be built while this object lives.
            const ForcedLanes forced(set);
            const lacuna::DistanceMatrix got = lacuna::build_distance_matrix(
                items, n, m.cdata(), m.cmask(), weights.data(), metric, 0);
            ASSERT_TRUE(got);
            EXPECT_EQ(first_differing_entry(got, want, items), "")
                << metric << " " << lacuna::lane_set_name(set);
        }
    }
}

// Every value missing at random with the given share, so that nearly every
// item has gaps (presence written as 1 or -4, as above).
std::vector<int> presence_at_share(int items, int n, double missing, std::mt19937& rng) {
    std::vector<int> p(static_cast<std::size_t>(items) * n);
    std::bernoulli_distribution gap(missing);
    for (int& f : p) f = gap(rng) ? 0 : (rng() % 3 == 0 ? -4 : 1);
    return p;
}

// Holes at the densities of real data (5% and 20% of values), in matrices
// wide and long enough for the masked kernels' blocks of panels and their
// remainders, unit and odd weights, every lane set against the
// pair-by-pair matrix.
TEST(PanelSweep, DistanceMatrixWithHolesAtFiveAndTwentyPercentIsThePairByPairMatrix) {
    std::mt19937 rng(2026);
    const int items = 45;
    for (const double missing : {0.05, 0.2}) {
        for (const int n : {6, 71}) {
            const RowPointerMatrix m(items, n,
                                     awkward_values(static_cast<std::size_t>(items) * n, rng,
                                                    n == 6, 0.01),
                                     presence_at_share(items, n, missing, rng));
            for (const bool unit : {true, false}) {
                const std::vector<double> weights =
                    unit ? std::vector<double>(n, 1.0) : odd_weights(n, rng);
                for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'E', 'q', 'B'}) {
                    const lacuna::ItemView view(items, n, m.cdata(), m.cmask(), 0);
                    const lacuna::DistanceMeasure plain(metric, weights.data(), n, 0,
                                                        lacuna::ManyPath::pair_by_pair);
                    const lacuna::DistanceMatrix want = lacuna::build_distance_matrix(view, plain);
                    ASSERT_TRUE(want);
                    for (LaneSet set : available_sets()) {
                        const ForcedLanes forced(set);
                        const lacuna::DistanceMeasure measure(metric, weights.data(), n,
                                                              items - 1);
                        ASSERT_TRUE(measure.ok());
                        const lacuna::DistanceMatrix got =
                            lacuna::build_distance_matrix(view, measure);
                        ASSERT_TRUE(got);
                        EXPECT_EQ(first_differing_entry(got, want, items), "")
                            << metric << " " << lacuna::lane_set_name(set) << " missing "
                            << missing << " n " << n << " unit weights " << unit;
                    }
                }
            }
        }
    }
}

// Rows split over threads: the same bits at 1, 2 and 7 threads, every
// measure, gaps and awkward values included.
TEST(PanelSweep, DistanceMatrixHasTheSameBitsAtAnyThreadCount) {
    std::mt19937 rng(777);
    // 131 items give 131 * 130 / 2 = 8515 entries to divide among the threads, in rows of unequal
    // length.
    const int items = 131;
    const int n = 13;
    const RowPointerMatrix m(items, n, awkward_values(items * n, rng, true),
                             presence(items, n, rng));
    const std::vector<double> weights = odd_weights(n, rng);
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'}) {
        lacuna::set_thread_count(1);
        // The one-thread matrix is rebuilt for each metric, after the count is set back to 1,
        // because the previous metric left it at 7.
        const lacuna::DistanceMatrix want = lacuna::build_distance_matrix(
            items, n, m.cdata(), m.cmask(), weights.data(), metric, 0);
        ASSERT_TRUE(want);
        for (int threads : {2, 7}) {
            lacuna::set_thread_count(threads);
            const lacuna::DistanceMatrix got = lacuna::build_distance_matrix(
                items, n, m.cdata(), m.cmask(), weights.data(), metric, 0);
            ASSERT_TRUE(got);
            EXPECT_EQ(first_differing_entry(got, want, items), "")
                << metric << " threads " << threads;
        }
    }
    // The thread count is a setting that outlives the test, so it is left at 1 for whatever runs
    // next in the same process.
    lacuna::set_thread_count(1);
}

}  // namespace
