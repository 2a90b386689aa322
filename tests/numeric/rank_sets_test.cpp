// Spearman over shared features from rank sets, against the one-pair
// measure (which sorts the pair's values), bit for bit: random masks of
// every density, ties, signed zeros, widths up to the 64 features the sets
// hold, every population count, one item against one and against many;
// and the distance matrix, whose sweep takes the sets, against the
// pair-by-pair matrix on both sides of that width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "runtime/thread_setting.h"
#include "numeric/distance_finish.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/rank_sets.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

std::vector<double> values_with_ties(std::size_t count, std::mt19937& rng, int kind) {
    std::uniform_real_distribution<double> uniform(-3.0, 3.0);
    std::vector<double> v(count);
    for (double& x : v) {
        x = uniform(rng);
        if (kind == 1) x = std::round(x);                 // many ties
        if (kind == 2) x = rng() % 4 == 0 ? -0.0 : 0.0;   // all equal, signed zeros
    }
    return v;
}

std::vector<int> mask_of_density(std::size_t count, double density, std::mt19937& rng) {
    std::bernoulli_distribution present(density);
    std::vector<int> m(count);
    for (int& f : m) f = present(rng) ? 1 : 0;
    return m;
}

// The sets of row i, from a stable sort of its present values.
std::vector<std::uint64_t> sets_of(const RowPointerMatrix& m, int i, int n) {
    std::vector<int> sorted;
    for (int k = 0; k < n; ++k)
        if (m.cmask()[i][k] != 0) sorted.push_back(k);
    const double* row = m.cdata()[i];
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return row[a] < row[b]; });
    std::vector<std::uint64_t> sets(lacuna::rank_set_words(n), 0xdeadbeefULL);
    lacuna::build_rank_sets(sorted.data(), static_cast<int>(sorted.size()), row, 1, n,
                            sets.data());
    return sets;
}

TEST(RankSets, SpearmanGivesTheOnePairMeasuresBits) {
    std::mt19937 rng(2026);
    for (int n : {1, 2, 3, 7, 20, 33, 50, 63, 64}) {
        for (double density : {1.0, 0.95, 0.8, 0.5, 0.1}) {
            for (int kind : {0, 1, 2}) {
                constexpr int items = 12;
                const auto count = static_cast<std::size_t>(items) * n;
                const RowPointerMatrix m(items, n, values_with_ties(count, rng, kind),
                                         mask_of_density(count, density, rng));
                const std::vector<double> weights(n, 1.0);
                const lacuna::DistanceMeasure measure('s', weights.data(), n);
                const lacuna::ItemView view(items, n, m.cdata(), m.cmask(), 0);
                std::vector<std::vector<std::uint64_t>> sets;
                for (int i = 0; i < items; ++i) sets.push_back(sets_of(m, i, n));
                // The same sets side by side, for one item against many.
                const std::size_t words = lacuna::rank_set_words(n);
                std::vector<std::uint64_t> packed;
                for (const auto& s : sets) packed.insert(packed.end(), s.begin(), s.end());
                std::vector<int> untied(items);
                std::vector<double> many(items);
                for (int i = 0; i < items; ++i) {
                    using Many = void (*)(const std::uint64_t*, const std::uint64_t*,
                                          std::size_t, int, int, int*, double*);
                    std::vector<Many> variants = {lacuna::spearman_from_rank_sets_many,
                                                  lacuna::spearman_from_rank_sets_many_portable};
                    if (lacuna::popcnt_available()) {
                        variants.push_back(lacuna::spearman_from_rank_sets_many_popcnt);
                    }
                    if (lacuna::rank_sets_avx2_available()) {
                        variants.push_back(lacuna::spearman_from_rank_sets_many_avx2);
                    }
                    for (std::size_t v = 0; v < variants.size(); ++v) {
                        variants[v](sets[i].data(), packed.data(), words, items, n,
                                    untied.data(), many.data());
                        for (int j = 0; j < items; ++j) {
                            ASSERT_TRUE(same_bits(many[j], measure(view, i, view, j)))
                                << "many, variant " << v << ", n " << n << " density "
                                << density << " kind " << kind << " pair " << i << ", " << j;
                        }
                    }
                }
                for (int i = 0; i < items; ++i) {
                    for (int j = 0; j < items; ++j) {
                        const double want = measure(view, i, view, j);
                        const double got =
                            lacuna::spearman_from_rank_sets(sets[i].data(), sets[j].data(), n);
                        const double portable = lacuna::spearman_from_rank_sets_portable(
                            sets[i].data(), sets[j].data(), n);
                        ASSERT_TRUE(same_bits(got, want) && same_bits(portable, want))
                            << "n " << n << " density " << density << " kind " << kind
                            << " pair " << i << ", " << j << ": " << got << " / " << portable
                            << " against " << want;
                        if (lacuna::popcnt_available()) {
                            ASSERT_TRUE(same_bits(lacuna::spearman_from_rank_sets_popcnt(
                                                      sets[i].data(), sets[j].data(), n),
                                                  want));
                        }
                        if (lacuna::rank_sets_avx2_available()) {
                            ASSERT_TRUE(same_bits(lacuna::spearman_from_rank_sets_avx2(
                                                      sets[i].data(), sets[j].data(), n),
                                                  want));
                        }
                    }
                }
            }
        }
    }
}

// The untied closing (its spreads kept once per shared count) against the
// general formula on the sums of 0 .. m - 1, for every count the sets
// reach and past them, at the extremes of the products and between.
TEST(RankSets, UntiedClosingIsTheGeneralFormula) {
    std::mt19937 rng(64);
    for (int m = 1; m <= lacuna::kRankSetFeatures + 3; ++m) {
        std::int64_t squares = 0;     // sum of r^2, the products of equal orders
        std::int64_t reversed = 0;    // sum of r (m - 1 - r), of opposite orders
        for (int r = 0; r < m; ++r) {
            squares += static_cast<std::int64_t>(r) * r;
            reversed += static_cast<std::int64_t>(r) * (m - 1 - r);
        }
        std::uniform_int_distribution<std::int64_t> between(reversed, squares);
        for (const std::int64_t products : {reversed, squares, between(rng), between(rng)}) {
            const double s = static_cast<double>(squares);
            const double want = lacuna::spearman_from(s, s, static_cast<double>(products), m);
            ASSERT_TRUE(same_bits(lacuna::spearman_without_ties(products, m), want))
                << "m " << m << " products " << products;
        }
    }
}

// The matrix takes the sets up to 64 features, and beyond one pass over
// each order for pairs without ties and merged orders for the others; all
// must give every pair-by-pair distance's bits.
TEST(RankSets, DistanceMatrixWithGapsMatchesThePairByPairMatrix) {
    std::mt19937 rng(13);
    for (int n : {5, 64, 65, 200}) {
        for (double density : {0.95, 0.8, 0.4}) {
            for (int kind : {0, 1, 2}) {
                constexpr int items = 40;
                const auto count = static_cast<std::size_t>(items) * n;
                const RowPointerMatrix m(items, n, values_with_ties(count, rng, kind),
                                         mask_of_density(count, density, rng));
                const std::vector<double> weights(n, 1.0);
                const lacuna::ItemView view(items, n, m.cdata(), m.cmask(), 0);
                const lacuna::DistanceMeasure swept('s', weights.data(), n, items - 1);
                const lacuna::DistanceMeasure plain('s', weights.data(), n, 0,
                                                    lacuna::ManyPath::pair_by_pair);
                const lacuna::DistanceMatrix b = lacuna::build_distance_matrix(view, plain);
                for (int threads : {1, 3}) {  // rows split over threads, each its own probe
                    lacuna::set_thread_count(threads);
                    const lacuna::DistanceMatrix a = lacuna::build_distance_matrix(view, swept);
                    lacuna::set_thread_count(1);
                    ASSERT_TRUE(a && b);
                    for (int i = 1; i < items; ++i)
                        for (int j = 0; j < i; ++j)
                            ASSERT_TRUE(same_bits(a.rows()[i][j], b.rows()[i][j]))
                                << "n " << n << " density " << density << " threads "
                                << threads << " pair " << i << ", " << j;
                }
            }
        }
    }
}

}  // namespace
