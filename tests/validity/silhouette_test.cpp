// Silhouette widths against their definition, computed here in the
// simplest way from the library's distance matrix; the data and matrix
// exports against each other; thread counts and instruction sets against
// each other; refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/thread_setting.h"
#include "lacuna.h"
#include "numeric/lane_set.h"
#include "support/host_buffers.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;
using reliability::HostTriangle;

// n x f values, a share of them missing (never a whole item).
RowPointerMatrix random_data(int n, int f, double missing_share, unsigned seed) {
    // The fixed seed makes a setup's data the same on each run.
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values(static_cast<std::size_t>(n) * f);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < f; ++k) {
            // Feature i % f is kept for item i, so an item has at least one value: with f = 5,
            // item 7 keeps feature 2. The test short-circuits, so no uniform number is drawn for
            // that feature.
            const bool gap = k != i % f && unit(rng) < missing_share;
            // The shift puts the items into three overlapping groups centred at 0, 1.5 and 3.
            values[static_cast<std::size_t>(i) * f + k] =
                gap ? lacuna_test::kMissing : normal(rng) + (i % 3) * 1.5;
        }
    }
    return RowPointerMatrix::with_gaps(n, f, values, lacuna_test::kMissing, seed);
}

std::vector<int> random_ids(int n, int k, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> ids(static_cast<std::size_t>(n));
    // Numbers run from 0 to k - 1, but nothing makes each of them occur.
    for (int i = 0; i < n; ++i) ids[i] = static_cast<int>(rng() % static_cast<unsigned>(k));
    return ids;
}

HostTriangle matrix_of(RowPointerMatrix& data, std::vector<double>& weights, char metric,
                       int transpose) {
    // Items are the rows, or the columns when transposed; the condensed array and the triangle are
    // both sized by items.
    const int n = transpose == 0 ? data.rows() : data.columns();
    // The condensed export takes every 1.2 code (the ragged one reads the
    // 1.2 codes as 'e'); pair i < j holds the measure with j first.
    std::vector<double> condensed(static_cast<std::size_t>(n) * (n - 1) / 2);
    AdjustOptions none{0, 0, 0, 0};
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_EQ(CLibGetcondenseddistances(data.rows(), data.columns(), data.data(), data.mask(),
                                        weights.data(), metric, transpose, &none, &none,
                                        condensed.data()),
              1);
    HostTriangle d(n);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Pairs with first item i start at i * (2n - i - 1) / 2, a product that is always
            // even. With n = 4, pair (1, 3) is at 1 * 6 / 2 + 1 = 4, after 01, 02, 03 and 12.
            d[static_cast<std::size_t>(j)][i] =
                condensed[static_cast<std::size_t>(i) * (2 * n - i - 1) / 2 + (j - i - 1)];
        }
    }
    return d;
}

// The definition, item by item, from a full matrix; the neighbours into
// `neighbors`.
std::vector<double> by_definition(const HostTriangle& d, const std::vector<int>& ids, int k,
                                  std::vector<int>& neighbors) {
    // An item keeps -1 if no other cluster has a finite mean distance to it.
    neighbors.assign(ids.size(), -1);
    const int n = static_cast<int>(ids.size());
    std::vector<double> widths(static_cast<std::size_t>(n));
    std::vector<int> sizes(static_cast<std::size_t>(k), 0);
    for (int id : ids) ++sizes[static_cast<std::size_t>(id)];
    for (int i = 0; i < n; ++i) {
        std::vector<double> sum(static_cast<std::size_t>(k), 0.0);
        for (int j = 0; j < n; ++j) {
            // Terms are added in ascending j. The bitwise comparison with the library depends on
            // this order, since floating-point sums change with it.
            if (j != i) sum[static_cast<std::size_t>(ids[j])] += d.at(i, j);
        }
        const int own = ids[i];
        double b = std::numeric_limits<double>::infinity();
        for (int c = 0; c < k; ++c) {
            // Skipping empty clusters avoids 0/0, and the strict comparison gives a tie to the
            // lowest cluster number.
            if (c != own && sizes[c] > 0 && sum[c] / sizes[c] < b) {
                b = sum[c] / sizes[c];
                neighbors[i] = c;
            }
        }
        // Checked after the neighbour search, so a lone item still reports its nearest other
        // cluster although its width is 0. Going on would divide by sizes[own] - 1 = 0.
        if (sizes[own] == 1) {
            widths[i] = 0.0;
            continue;
        }
        // The item itself was left out of the sum, hence the divisor of size - 1.
        const double a = sum[own] / (sizes[own] - 1);
        // Guards against 0/0 when a and b are both 0. At least two clusters must be in use:
        // otherwise b stays infinite and the quotient is not a number.
        widths[i] = std::max(a, b) == 0.0 ? 0.0 : (b - a) / std::max(a, b);
    }
    return widths;
}

// Compares bit patterns, so 0.0 and -0.0 count as different, and values that are not numbers match
// if their bits do. Stops at the first differing item.
void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t x, y;
        std::memcpy(&x, &a[i], 8);
        std::memcpy(&y, &b[i], 8);
        ASSERT_EQ(x, y) << "item " << i << ": " << a[i] << " vs " << b[i];
    }
}

// Here n counts items and f features whichever way the matrix lies; the tests build items as rows
// and transpose afterwards when the flag is set.
struct MeasureSetup {
    char metric;
    int transpose;
    double missing_share;
    int n, f, k;
};

// With 29 to 40 items, the setups stay below the smallest block size of 128 named further down,
// which is what allows exact comparison with plain sums.
const MeasureSetup kSetups[] = {
    {'e', 0, 0.0, 40, 5, 3}, {'e', 1, 0.2, 40, 5, 4}, {'b', 0, 0.2, 37, 6, 3},
    {'c', 0, 0.1, 30, 7, 3}, {'a', 1, 0.0, 30, 7, 2}, {'u', 0, 0.2, 33, 4, 3},
    {'x', 0, 0.0, 30, 4, 5}, {'s', 0, 0.2, 31, 8, 3}, {'s', 1, 0.0, 30, 8, 3},
    {'k', 0, 0.1, 29, 6, 3}, {'k', 1, 0.0, 29, 6, 3}, {'E', 0, 0.2, 35, 6, 3},
    {'E', 1, 0.0, 30, 5, 3}, {'q', 0, 0.1, 30, 5, 4}, {'B', 1, 0.2, 30, 5, 3},
};

std::string label(const MeasureSetup& s) {
    return std::string("metric ") + s.metric + " transpose " + std::to_string(s.transpose) +
           " missing " + std::to_string(s.missing_share);
}

// From data equals the definition on the library's matrix, and equals the
// matrix export, bit for bit (one block of items: the sums in plain
// ascending order); a singleton cluster's item gets 0 and an unused cluster
// number is passed over.
TEST(Silhouette, FromDataIsTheDefinitionOnTheLibrarysMatrix) {
    for (const MeasureSetup& s : kSetups) {
        SCOPED_TRACE(label(s));
        RowPointerMatrix data = random_data(s.n, s.f, s.missing_share, 7);
        if (s.transpose != 0) data = data.transposed();
        std::vector<double> weights(static_cast<std::size_t>(s.f));
        // Weights cycle through 1, 1.25 and 1.5, so they are not interchangeable as equal weights
        // would be.
        for (int k = 0; k < s.f; ++k) weights[k] = 1.0 + 0.25 * (k % 3);
        std::vector<int> ids = random_ids(s.n, s.k, 3);
        ids[5] = s.k + 1;  // a singleton, numbered past an unused cluster
        // Leaves room for the singleton's number: with s.k = 3, random numbers are 0 to 2, 3 is
        // unused, item 5 is in 4, and k is 5.
        const int k = s.k + 2;
        const HostTriangle d = matrix_of(data, weights, s.metric, s.transpose);
        // -9 is neither a possible width nor a cluster number, so an entry the export leaves
        // unwritten fails the comparisons below.
        std::vector<double> from_data(static_cast<std::size_t>(s.n), -9.0);
        std::vector<double> from_matrix(static_cast<std::size_t>(s.n), -9.0);
        std::vector<int> neighbors(static_cast<std::size_t>(s.n), -9);
        std::vector<int> matrix_neighbors(static_cast<std::size_t>(s.n), -9);
        ASSERT_EQ(CLibSilhouette(data.rows(), data.columns(), data.data(), data.mask(),
                                 weights.data(), s.metric, s.transpose, k, ids.data(),
                                 from_data.data(), neighbors.data()),
                  1);
        ASSERT_EQ(CLibSilhouettefromdistances(s.n, d.get(), k, ids.data(), from_matrix.data(),
                                              matrix_neighbors.data()),
                  1);
        expect_same_bits(from_data, from_matrix);
        std::vector<int> expected_neighbors;
        // The two exports already agree bit for bit, so this one comparison ties both to the
        // definition.
        expect_same_bits(from_data, by_definition(d, ids, k, expected_neighbors));
        EXPECT_EQ(neighbors, expected_neighbors);
        EXPECT_EQ(matrix_neighbors, expected_neighbors);
        EXPECT_EQ(from_data[5], 0.0);
        // (A correlation distance may round to just below 0.)
        for (double w : from_data) {
            EXPECT_GE(w, -1.0 - 1e-12);
            EXPECT_LE(w, 1.0 + 1e-12);
        }
    }
}

// Every thread count and every instruction set gives the same bits; the
// items fill enough blocks (of 128 to 1024, 8 per cluster) for several threads
// to add column sums to the same block in turn.
TEST(Silhouette, SameBitsForAnyThreadCountAndLaneSet) {
    const MeasureSetup setups[] = {{'e', 0, 0.1, 1500, 9, 6}, {'E', 0, 0.1, 300, 9, 5},
                                   {'b', 1, 0.1, 700, 4, 20},
                                   {'c', 1, 0.1, 300, 5, 4},
                            {'s', 0, 0.1, 260, 6, 3}, {'k', 0, 0.0, 260, 5, 3}};
    for (const MeasureSetup& s : setups) {
        SCOPED_TRACE(label(s));
        RowPointerMatrix data = random_data(s.n, s.f, s.missing_share, 11);
        if (s.transpose != 0) data = data.transposed();
        std::vector<double> weights(static_cast<std::size_t>(s.f), 1.0);
        const std::vector<int> ids = random_ids(s.n, s.k, 5);
        std::vector<double> reference;
        // Built once, before the loops change the lane set and thread count. The widths from data
        // must therefore match those from this one matrix, whatever settings their own distances
        // were computed under.
        const HostTriangle d = matrix_of(data, weights, s.metric, s.transpose);
        for (auto lanes : {lacuna::LaneSet::plain, lacuna::LaneSet::avx2}) {
            lacuna::force_lane_set(lanes);
            // One thread with plain lanes comes first and supplies the reference for the other
            // combinations.
            for (int threads : {1, 2, 3, 7}) {
                SCOPED_TRACE("threads " + std::to_string(threads));
                lacuna::set_thread_count(threads);
                std::vector<double> w(static_cast<std::size_t>(s.n));
                std::vector<double> m(static_cast<std::size_t>(s.n));
                // Null for the neighbours asks for the widths alone. The cast is needed because
                // the export takes a non-const pointer; the same ids serve all the runs.
                ASSERT_EQ(CLibSilhouette(data.rows(), data.columns(), data.data(), data.mask(),
                                         weights.data(), s.metric, s.transpose, s.k,
                                         const_cast<int*>(ids.data()), w.data(), nullptr),
                          1);
                ASSERT_EQ(CLibSilhouettefromdistances(s.n, d.get(), s.k,
                                                      const_cast<int*>(ids.data()), m.data(), nullptr),
                          1);
                if (reference.empty()) {
                    // Over several blocks the sums group the later blocks'
                    // terms: the definition's value up to rounding.
                    reference = w;
                    std::vector<int> neighbors;
                    const std::vector<double> plain = by_definition(d, ids, s.k, neighbors);
                    // A tolerance is enough here: this ties the reference to the definition, and
                    // the bitwise checks below carry the result to the other runs.
                    for (int i = 0; i < s.n; ++i) EXPECT_NEAR(w[i], plain[i], 1e-12);
                }
                expect_same_bits(w, reference);
                expect_same_bits(m, reference);
            }
        }
        // Both settings outlast the call, so they are put back before the next setup builds its
        // matrix and before other tests run.
        lacuna::force_lane_set(lacuna::best_lane_set());
        lacuna::set_thread_count(1);
    }
}

// Two well separated pairs: item 0 has a = 1, b = (10 + 11) / 2, so
// s = 19/21, item 1 a = 1, b = 9.5, s = 17/19; a = b = 0 (all items alike)
// gives 0.
TEST(Silhouette, SmallCasesByHand) {
    RowPointerMatrix data(4, 1, {0.0, 1.0, 10.0, 11.0});
    std::vector<double> weights{1.0};
    std::vector<int> ids{0, 0, 1, 1};
    std::vector<double> w(4);
    ASSERT_EQ(CLibSilhouette(4, 1, data.data(), data.mask(), weights.data(), 'b', 0, 2,
                             ids.data(), w.data(), nullptr),
              1);
    const double expected[] = {19.0 / 21, 17.0 / 19, 17.0 / 19, 19.0 / 21};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w[i], expected[i]);
    RowPointerMatrix same(3, 1, {2.0, 2.0, 2.0});
    // Reuses w, whose entries are nonzero from the call above, so the zeros checked below must
    // have been written by this call.
    std::vector<int> three{0, 0, 1};
    ASSERT_EQ(CLibSilhouette(3, 1, same.data(), same.mask(), weights.data(), 'e', 0, 2,
                             three.data(), w.data(), nullptr),
              1);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[2], 0.0);  // a singleton
}

// n and k go to the export as given; the buffers are sized separately, so that n = 0 can be tried
// too.
struct Refusal {
    const char* what;
    int n, k;
    std::vector<int> ids;
    char metric;
};

TEST(Silhouette, RefusesWhatItCannotMeasureAndWritesNothing) {
    // Cluster numbers must lie in 0 to k - 1, so 2 is too large for k = 2. With all items in one
    // cluster there is no other cluster to measure b against, even if k is 3.
    const Refusal refusals[] = {
        {"one item", 1, 2, {0}, 'e'},
        {"no item", 0, 2, {}, 'e'},
        {"unknown metric", 4, 2, {0, 0, 1, 1}, 'z'},
        {"digit as metric", 4, 2, {0, 0, 1, 1}, '0'},
        {"number too large", 4, 2, {0, 2, 1, 1}, 'e'},
        {"negative number", 4, 2, {0, -1, 1, 1}, 'e'},
        {"one cluster used", 4, 3, {2, 2, 2, 2}, 'e'},
        {"one cluster", 4, 1, {0, 0, 0, 0}, 'e'},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // At least one row, so the matrix is never empty even when the export is told there are no
        // items.
        const int rows = r.n > 0 ? r.n : 1;
        RowPointerMatrix data(rows, 2, std::vector<double>(static_cast<std::size_t>(rows) * 2, 1.5));
        std::vector<double> weights{1.0, 1.0};
        std::vector<int> ids = r.ids;
        // Keeps the vector non-empty for the case without items, so data() points at a real
        // element.
        ids.push_back(0);
        // Five entries for at most four items: a write just past the last item would show as well.
        std::vector<double> w(5, -7.0);
        std::vector<int> neighbors(5, -7);
        EXPECT_EQ(CLibSilhouette(r.n, 2, data.data(), data.mask(), weights.data(), r.metric, 0,
                                 r.k, ids.data(), w.data(), neighbors.data()),
                  0);
        HostTriangle d(rows, 1.0);
        // The matrix export takes no metric, so the two cases with a bad metric would be valid
        // input to it and must be left out.
        if (r.metric == 'e') {
            EXPECT_EQ(CLibSilhouettefromdistances(r.n, d.get(), r.k, ids.data(), w.data(),
                                                  neighbors.data()),
                      0);
        }
        // Both exports wrote to the same two buffers, so one check after them covers both.
        for (double v : w) EXPECT_EQ(v, -7.0);
        for (int v : neighbors) EXPECT_EQ(v, -7);
    }
}

}  // namespace
