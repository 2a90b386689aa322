/*
 * Checks clustering by means and medians through CLibKcluster: the partition and total for known
 * data, how many passes are counted, how random numbers are used, and what a refusal leaves alone.
 * A wrapper fills the outputs with marker values, makes the call and returns ids, error and found,
 * which the tests hold against planted blobs, a total worked out here, or a second call. The
 * random state carries over from one call to the next, so tests that compare calls set or restore
 * it between them. Where cluster numbers may differ, assignments are compared through canonical.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cfloat>
#include <numeric>
#include <set>
#include <vector>

#include "lacuna.h"
#include "numeric/random.h"
#include "partition/partition_fixtures.h"

namespace {

using lacuna_test::canonical;
using lacuna_test::RowPointerMatrix;

// What one call left behind. A field that was not written still shows its marker: 42 (or the given
// start) in ids, -123.0 in error, -99 in found.
struct Result {
    std::vector<int> ids;
    double error;
    int found;
};

// A sum of squared or absolute differences is not negative, so this cannot be mistaken for a real
// total.
constexpr double kUntouchedError = -123.0;
constexpr int kUntouchedId = 42;

// Runs one call with feature weights of 1 and no column adjustment. The start goes in through the
// same buffer that receives the answer, so it needs one entry per item. The matrix is passed by
// reference because the call may change its values in place, and a caller can then see that.
Result kcluster(RowPointerMatrix& m, int clusters, int passes, char method,
                char metric, int transpose = 0, std::vector<int> start = {},
                AdjustOptions row_adjust = {}) {
    // A transpose other than 0 makes the columns the items, so ids gets one entry per column and
    // weights one per row.
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int features = transpose == 0 ? m.columns() : m.rows();
    std::vector<double> weights(features, 1.0);
    Result r{start.empty() ? std::vector<int>(items, kUntouchedId) : start,
             kUntouchedError, -99};
    AdjustOptions column_adjust = lacuna_test::no_adjustment();
    CLibKcluster(clusters, m.rows(), m.columns(), m.data(), m.mask(),
                 weights.data(), transpose, passes, method, metric, r.ids.data(),
                 &row_adjust, &column_adjust, &r.error, &r.found);
    return r;
}

// The total the returned partition scores when it is stable: every item
// not alone in its cluster, at its distance to its cluster's centroid,
// with means or medians worked out here from the members (items as rows,
// no gaps).
double recomputed_total(const RowPointerMatrix& m, const std::vector<int>& ids,
                        int clusters, char method, char metric) {
    const int features = m.columns();
    double total = 0.0;
    for (int j = 0; j < clusters; ++j) {
        std::vector<int> members;
        for (int i = 0; i < m.rows(); ++i)
            if (ids[i] == j) members.push_back(i);
        // A lone member is its own centroid and an empty cluster has none, so neither adds to the
        // total. Skipping them also keeps the code below away from an empty list.
        if (members.size() < 2) continue;
        std::vector<double> centre(features);
        for (int k = 0; k < features; ++k) {
            std::vector<double> v;
            for (int i : members) v.push_back(m.cdata()[i][k]);
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            // The median of an even count is the mean of the two middle values: 1, 3, 4, 10 give
            // (3 + 4) / 2 = 3.5. A method other than 'm' takes the mean, which is how 'x' in
            // kVariants is scored.
            centre[k] = method == 'm'
                            ? (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2)
                            : std::accumulate(v.begin(), v.end(), 0.0) / n;
        }
        const std::vector<int> all(features, 1);
        for (int i : members) {
            total += lacuna_test::mean_difference(lacuna_test::row_of(m, i), all, centre,
                                                  all, metric == 'e');
        }
    }
    return total;
}

// The range checks must come before counts is indexed. A failed ASSERT leaves this helper but not
// the test that called it.
void expect_valid(const Result& r, int clusters) {
    std::vector<int> counts(clusters, 0);
    for (int id : r.ids) {
        ASSERT_GE(id, 0);
        ASSERT_LT(id, clusters);
        counts[id] += 1;
    }
    for (int c : counts) EXPECT_GE(c, 1);
}

struct Variant {
    char method;
    char metric;
};
const Variant kVariants[] = {{'a', 'e'}, {'m', 'b'}, {'x', 'e'}};

lacuna_test::Blobs blobs(unsigned seed = 3) { return lacuna_test::make_blobs(3, 5, seed); }

TEST(Kcluster, WellSeparatedBlobsFoundByEveryPass) {
    for (const Variant& v : kVariants) {
        // Two blobs: with three, a start can settle with one blob split and
        // two merged, a stable partition too.
        auto b = lacuna_test::make_blobs(2, 6, 3);
        lacuna::set_random_state(321, 654);
        const Result r = kcluster(b.matrix, 2, 8, v.method, v.metric);
        expect_valid(r, 2);
        EXPECT_EQ(r.found, 8) << v.method;
        EXPECT_EQ(canonical(r.ids), canonical(b.truth)) << v.method;
        EXPECT_NEAR(r.error, recomputed_total(b.matrix, r.ids, 2, v.method, v.metric), 1e-12);

        // Items as columns: the same draws give the same partition and bits.
        auto columns = b.matrix.transposed();
        lacuna::set_random_state(321, 654);
        // Passing 2 instead of 1 shows that another value than 0 also selects columns.
        const Result t = kcluster(columns, 2, 8, v.method, v.metric, 2);
        EXPECT_EQ(t.ids, r.ids);
        EXPECT_TRUE(lacuna_test::same_bits(t.error, r.error));
        EXPECT_EQ(t.found, r.found);
    }
}

TEST(Kcluster, FoundCountsPassesReachingThePartitionUpToRenumbering) {
    // Replaying the passes one call each (each call continues the stream
    // exactly where the previous pass stopped) gives every pass's partition.
    constexpr int passes = 12;
    int seeds_with_rivals = 0;
    for (const Variant& v : kVariants) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::mt19937 rng(seed);
            RowPointerMatrix m(24, 2, lacuna_test::random_values(rng, 48));
            lacuna::set_random_state(seed * 7 + 1, seed * 13 + 5);
            const Result best = kcluster(m, 4, passes, v.method, v.metric);
            // The state after the long run is kept to show that the replay below uses up the
            // stream to exactly the same point.
            int after_a, after_b;
            lacuna::get_random_state(after_a, after_b);

            lacuna::set_random_state(seed * 7 + 1, seed * 13 + 5);
            std::vector<Result> singles;
            for (int p = 0; p < passes; ++p) singles.push_back(kcluster(m, 4, 1, v.method, v.metric));
            int a, b;
            lacuna::get_random_state(a, b);
            EXPECT_EQ(a, after_a);
            EXPECT_EQ(b, after_b);

            expect_valid(best, 4);
            double lowest = DBL_MAX;
            int reaching = 0;
            bool exact_copy = false;
            std::set<std::vector<int>> distinct;
            for (const Result& s : singles) {
                lowest = std::min(lowest, s.error);
                distinct.insert(canonical(s.ids));
                // Two passes may find one partition under different numbers, such as 0, 0, 1 and
                // 1, 1, 0. Both become 0, 0, 1 in canonical form, and found must count both.
                if (canonical(s.ids) == canonical(best.ids)) ++reaching;
                if (s.ids == best.ids) exact_copy = true;
            }
            EXPECT_EQ(best.found, reaching) << v.method << " seed " << seed;
            EXPECT_EQ(best.error, lowest) << v.method << " seed " << seed;
            // The returned ids must be a literal copy of one pass's answer, numbering included.
            EXPECT_TRUE(exact_copy);
            // Without rivals found would simply be 12, and with a best partition reached once it
            // would be 1, so those seeds say little about the counting.
            if (distinct.size() > 1 && reaching > 1) ++seeds_with_rivals;
        }
    }
    EXPECT_GE(seeds_with_rivals, 5);  // the check has rival partitions to tell apart
}

TEST(Kcluster, OneItemPerClusterScoresZero) {
    auto b = blobs();
    lacuna::set_random_state(5, 6);
    const Result r = kcluster(b.matrix, 15, 3, 'a', 'e');
    // Fifteen clusters for fifteen items allow one partition up to renumbering, so the three
    // passes agree whatever they draw.
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(r.error, 0.0);
    std::vector<int> sorted = r.ids;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(15);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
}

TEST(Kcluster, OneClusterIsReachedByEveryPass) {
    for (const Variant& v : kVariants) {
        auto b = blobs();
        // No random state is set, because with a single cluster the answer does not depend on the
        // draws.
        const Result r = kcluster(b.matrix, 1, 4, v.method, v.metric);
        EXPECT_EQ(r.found, 4);
        EXPECT_EQ(r.ids, std::vector<int>(15, 0));
        EXPECT_NEAR(r.error, recomputed_total(b.matrix, r.ids, 1, v.method, v.metric), 1e-12);
    }
}

TEST(Kcluster, ZeroPassesRefinesTheGivenStartWithoutDrawing) {
    for (const Variant& v : kVariants) {
        auto b = blobs();
        std::vector<int> start = b.truth;
        std::swap(start[0], start[1]);  // two items in the wrong blob
        // The truth repeats 0, 1, 2, so item 5 belongs to blob 2. With the swap, three of the
        // fifteen items start misplaced.
        start[5] = 1;
        lacuna::set_random_state(777, 888);
        const Result r = kcluster(b.matrix, 3, 0, v.method, v.metric, 0, start);
        int a, s;
        lacuna::get_random_state(a, s);
        EXPECT_EQ(a, 777);
        EXPECT_EQ(s, 888);
        EXPECT_EQ(r.found, 1);
        EXPECT_EQ(canonical(r.ids), canonical(b.truth));
        EXPECT_NEAR(r.error, recomputed_total(b.matrix, r.ids, 3, v.method, v.metric), 1e-12);
    }
}

TEST(Kcluster, OneAndNegativePassesMakeOneRandomStart) {
    for (int passes : {1, -1, -5}) {
        auto b = blobs();
        lacuna::set_random_state(31, 41);
        const Result r = kcluster(b.matrix, 3, passes, 'a', 'e');
        int a, s;
        lacuna::get_random_state(a, s);
        // A moved state shows that a start was drawn, unlike with zero passes.
        EXPECT_NE(a, 31);
        EXPECT_EQ(r.found, 1);
        expect_valid(r, 3);
        // The same draws as one pass.
        lacuna::set_random_state(31, 41);
        EXPECT_EQ(kcluster(b.matrix, 3, 1, 'a', 'e').ids, r.ids);
    }
}

TEST(Kcluster, RefusedInputsTouchNothingButFound) {
    struct Case {
        int clusters, passes;
        std::vector<int> start;
    };
    const std::vector<int> stray_high = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 3};
    const std::vector<int> stray_low = {0, 1, 2, 0, 1, 2, 0, 1, -1, 0, 1, 2, 0, 1, 2};
    // The cluster counts 0, -2 and 16 (more than the 15 items) fail although there are passes to
    // make. The stray numbers 3 and -1 need zero passes, since a random start does not mind the
    // 42s that other tests leave in ids.
    const Case cases[] = {
        {0, 3, {}}, {-2, 3, {}}, {16, 3, {}}, {3, 0, stray_high}, {3, 0, stray_low},
    };
    for (const Case& c : cases) {
        auto b = blobs();
        lacuna::set_random_state(1, 2);
        const std::vector<int> start =
            c.start.empty() ? std::vector<int>(15, kUntouchedId) : c.start;
        const Result r = kcluster(b.matrix, c.clusters, c.passes, 'a', 'e', 0, start);
        EXPECT_EQ(r.found, 0) << c.clusters;
        EXPECT_EQ(r.ids, start);
        EXPECT_EQ(r.error, kUntouchedError);
        int a, s;
        lacuna::get_random_state(a, s);
        EXPECT_EQ(a, 1);
    }
}

TEST(Kcluster, AdjustsTheDataEvenWhenRefusing) {
    auto b = blobs();
    // Read first, because the call overwrites the matrix. Item 1 lies in blob 1, with a first
    // coordinate of 20 give or take 0.5, so its logarithm exists; item 0 lies around 0 and could
    // be negative.
    const double before = b.matrix.at(1, 0);
    const Result r = kcluster(b.matrix, 0, 1, 'a', 'e', 0, {}, AdjustOptions{1, 0, 0, 0});
    EXPECT_EQ(r.found, 0);
    EXPECT_NEAR(b.matrix.at(1, 0), std::log2(before), 1e-12);
}

TEST(Kcluster, SuccessiveCallsContinueOneStream) {
    auto b = blobs();
    lacuna::set_random_state(2718, 2818);
    const Result first = kcluster(b.matrix, 4, 1, 'a', 'e');
    int a, s;
    // The state has to be saved between the two calls, since the second one moves it on.
    lacuna::get_random_state(a, s);
    const Result second = kcluster(b.matrix, 4, 1, 'a', 'e');
    // The second call started where the first stopped.
    lacuna::set_random_state(a, s);
    EXPECT_EQ(kcluster(b.matrix, 4, 1, 'a', 'e').ids, second.ids);
    lacuna::set_random_state(2718, 2818);
    EXPECT_EQ(kcluster(b.matrix, 4, 1, 'a', 'e').ids, first.ids);
}

// Rows apart in memory, in shuffled order, and rows in one block (whose
// places are worked out from the first) give the same bits.
TEST(Kcluster, RowsApartInMemoryGiveTheSameBits) {
    std::mt19937 rng(17);
    const auto values = lacuna_test::random_values(rng, 200 * 4);
    for (const Variant& v : kVariants) {
        RowPointerMatrix block(200, 4, values);
        RowPointerMatrix apart(200, 4, values, {}, 9);
        lacuna::set_random_state(4242, 2424);
        const Result a = kcluster(block, 5, 3, v.method, v.metric);
        // Without this reset the second call would draw other starts and could differ for reasons
        // that have nothing to do with the memory layout.
        lacuna::set_random_state(4242, 2424);
        const Result b = kcluster(apart, 5, 3, v.method, v.metric);
        EXPECT_EQ(a.ids, b.ids) << v.method << v.metric;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.error), std::bit_cast<std::uint64_t>(b.error));
        EXPECT_EQ(a.found, b.found);
    }
}

TEST(Kcluster, GapsInTheDataStillGiveNonEmptyClusters) {
    std::mt19937 rng(8);
    auto values = lacuna_test::random_values(rng, 30 * 4);
    lacuna_test::punch_gaps(rng, values, 0.2);
    for (const Variant& v : kVariants) {
        auto m = RowPointerMatrix::with_gaps(30, 4, values, 1e300, 4);
        const Result r = kcluster(m, 5, 6, v.method, v.metric);
        // Random data with gaps has no planted answer, so the checks keep to what should hold from
        // whatever start is drawn.
        EXPECT_GE(r.found, 1);
        expect_valid(r, 5);
    }
}

}  // namespace
