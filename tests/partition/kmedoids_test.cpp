/*
 * Checks the medoid search and the k-medoids clustering built on it against answers worked out
 * independently: a brute-force search, a scan over all items, replayed single passes and
 * recomputed distances. Most clustering tests go through one helper, which fills the outputs with
 * marker values, makes the call and returns everything for inspection, so an output that was not
 * written can be recognised. Random state and thread count outlive a call. A test that compares
 * runs therefore sets the same state before each of them, and the thread test puts the count back
 * to 1 at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <cfloat>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "lacuna.h"
#include "numeric/random.h"
#include "runtime/thread_setting.h"
#include "partition/cluster_medoids.h"
#include "partition/kmedoids.h"
#include "partition/partition_fixtures.h"
#include "support/host_buffers.h"

namespace {

using lacuna_test::canonical;
using lacuna_test::RowPointerMatrix;

// A host's ragged lower triangle: row i holds the distances to 0 .. i-1.
using Triangle = reliability::HostTriangle;

// Entry j of both vectors belongs to cluster j: its medoid's item number and that medoid's sum of
// distances.
struct Medoids {
    std::vector<int> medoids;
    std::vector<double> errors;
};

// Medoid by definition: the member with the smallest sum of distances to
// the other members, the lowest number on ties.
Medoids brute_force_medoids(const Triangle& d, const std::vector<int>& ids,
                            int clusters, int untouched) {
    // A cluster without members keeps these values, so the expected outcome for it is an unwritten
    // medoid entry and an error of DBL_MAX.
    Medoids m{std::vector<int>(clusters, untouched), std::vector<double>(clusters, DBL_MAX)};
    for (int j = 0; j < clusters; ++j) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] != j) continue;
            double sum = 0.0;
            for (std::size_t k = 0; k < ids.size(); ++k)
                if (k != i && ids[k] == j) sum += d.at(static_cast<int>(i), static_cast<int>(k));
            // Strictly smaller, with items taken in ascending order, is what leaves a tie with the
            // lowest number. A lone member has the sum 0.0, which beats DBL_MAX, so it becomes its
            // own medoid.
            if (sum < m.errors[j]) {
                m.errors[j] = sum;
                m.medoids[j] = static_cast<int>(i);
            }
        }
    }
    return m;
}

TEST(ClusterMedoids, MatchBruteForceWithTiesEmptyClustersAndStrayNumbers) {
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round) {
        const int n = 14, clusters = 5;
        Triangle d(n);
        // Integer distances so that equal sums (ties) occur.
        std::uniform_int_distribution<int> distance(0, 4);
        for (int i = 1; i < n; ++i)
            for (int k = 0; k < i; ++k) d[i][k] = distance(rng);
        // Numbers -1 and 5 belong to no cluster; 4 often stays empty.
        std::uniform_int_distribution<int> cluster(-1, 5);
        std::vector<int> ids(n);
        // Even rounds cap the number at 3, so draws of 4 and 5 join cluster 3 and cluster 4 is
        // certain to be empty. Odd rounds keep the whole range from -1 to 5.
        for (int& id : ids) id = std::min(cluster(rng), round % 2 ? 5 : 3);
        // The markers differ in purpose: -7 has to survive for an empty cluster, while -1.0 has to
        // be replaced in every entry, by DBL_MAX if the cluster is empty.
        Medoids got{std::vector<int>(clusters, -7), std::vector<double>(clusters, -1.0)};
        CLibGetclustermedoids(clusters, n, d.get(), ids.data(), got.medoids.data(),
                              got.errors.data());
        const Medoids expected = brute_force_medoids(d, ids, clusters, -7);
        EXPECT_EQ(got.medoids, expected.medoids);
        // Exact comparison is fair here because sums of small whole numbers do not round.
        EXPECT_EQ(got.errors, expected.errors);
    }
}

TEST(ClusterMedoids, TwoMembersTakeTheLowerNumberAndNoClustersWriteNothing) {
    Triangle d(4);
    d[1][0] = 1.0;
    d[2][0] = 2.0;
    d[2][1] = 3.0;
    d[3][0] = 4.0;
    d[3][1] = 5.0;
    d[3][2] = 6.0;
    // Cluster 0 holds items 1 and 3, at distance 5; cluster 1 holds items 0 and 2, at distance 2.
    // With two members both sums are equal, so the lower number wins: medoids 1 and 0, errors 5.0
    // and 2.0.
    std::vector<int> ids = {1, 0, 1, 0};
    std::vector<int> medoids(2, -7);
    std::vector<double> errors(2, -1.0);
    CLibGetclustermedoids(2, 4, d.get(), ids.data(), medoids.data(), errors.data());
    EXPECT_EQ(medoids, (std::vector<int>{1, 0}));
    EXPECT_EQ(errors, (std::vector<double>{5.0, 2.0}));

    std::vector<int> none = {-7};
    std::vector<double> no_errors = {-1.0};
    CLibGetclustermedoids(0, 4, d.get(), ids.data(), none.data(), no_errors.data());
    EXPECT_EQ(none[0], -7);
    EXPECT_EQ(no_errors[0], -1.0);
}

// What one call left behind. The ids hold each item's medoid, as an item number, while the numbers
// hold its cluster, counted from 0.
struct Result {
    int status;
    std::vector<int> ids;
    std::vector<int> numbers;
    double error;
    int found;
};

// Neither marker can be a real result in these tests: a sum of distances is not negative, and no
// data set passed to the helper has as many as 42 items.
constexpr double kUntouchedError = -123.0;
constexpr int kUntouched = 42;

// A non-empty start is copied into the ids, which the call reads as the assignment when passes is
// 0 and overwrites with medoids on success. The matrix is not const because the adjustments work
// on its data in place.
Result kmedoids(RowPointerMatrix& m, int clusters, int passes, std::vector<int> start = {},
                AdjustOptions row_adjust = {}) {
    const int items = m.rows();
    std::vector<double> weights(m.columns(), 1.0);
    Result r{-9, start.empty() ? std::vector<int>(items, kUntouched) : start,
             std::vector<int>(items, kUntouched), kUntouchedError, -99};
    AdjustOptions column_adjust = lacuna_test::no_adjustment();
    r.status = CLibKmedoids(clusters, m.rows(), m.columns(), m.data(), m.mask(),
                            weights.data(), 0, passes, 'e', r.ids.data(), r.numbers.data(),
                            &row_adjust, &column_adjust, &r.error, &r.found);
    return r;
}

// Works from the rows and masks and not from the distances the clustering built, so the checks
// below do not lean on the result they judge.
double item_distance(const RowPointerMatrix& m, int a, int b) {
    return lacuna_test::mean_difference(lacuna_test::row_of(m, a), lacuna_test::mask_of(m, a),
                                        lacuna_test::row_of(m, b), lacuna_test::mask_of(m, b),
                                        true);
}

// Independent checks of a returned solution: every entry names a medoid
// that is its own medoid; the numbers describe the same partition, with
// all clusters used; each item sits at its nearest medoid; the error is
// the sum of the distances of the items to their medoids.
void expect_consistent(const RowPointerMatrix& m, const Result& r, int clusters) {
    ASSERT_EQ(r.status, 1);
    const int n = m.rows();
    std::set<int> medoids(r.ids.begin(), r.ids.end());
    EXPECT_EQ(medoids.size(), static_cast<std::size_t>(clusters));
    for (int medoid : medoids) {
        // These have to be ASSERTs: they leave the function before a stray number is used as an
        // index into the ids.
        ASSERT_GE(medoid, 0);
        ASSERT_LT(medoid, n);
        EXPECT_EQ(r.ids[medoid], medoid);
    }
    // The two vectors label clusters differently, by medoid and by count, so they are brought to a
    // common labelling before the partitions are compared.
    EXPECT_EQ(canonical(r.ids), canonical(r.numbers));
    std::set<int> numbers(r.numbers.begin(), r.numbers.end());
    // The set is sorted, so its ends are the lowest and highest number. Together with the equal
    // partitions and the exact count of medoids above, this means that every number from 0 to
    // clusters - 1 is used.
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), clusters - 1);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        const double own = i == r.ids[i] ? 0.0 : item_distance(m, i, r.ids[i]);
        for (int medoid : medoids) {
            if (medoid != i) {
                // The small allowance covers rounding, since the distances are recomputed here and
                // may differ in the last places from those the clustering compared.
                EXPECT_LE(own, item_distance(m, i, medoid) + 1e-12);
            }
        }
        total += own;
    }
    EXPECT_NEAR(r.error, total, 1e-9);
}

TEST(Kmedoids, WellSeparatedBlobsFoundByEveryPass) {
    auto b = lacuna_test::make_blobs(3, 5, 3);
    lacuna::set_random_state(321, 654);
    const Result r = kmedoids(b.matrix, 3, 6);
    expect_consistent(b.matrix, r, 3);
    // All six passes have to end in the same solution, as each pass that reaches it is counted.
    EXPECT_EQ(r.found, 6);
    EXPECT_EQ(canonical(r.numbers), canonical(b.truth));
}

TEST(Kmedoids, FoundAndNumbersMatchReplayedSinglePasses) {
    constexpr int passes = 10;
    int seeds_with_rivals = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        auto values = lacuna_test::random_values(rng, 20 * 3);
        lacuna_test::punch_gaps(rng, values, 0.1);
        auto m = RowPointerMatrix::with_gaps(20, 3, values, 1e300);
        lacuna::set_random_state(seed * 3 + 2, seed * 11 + 9);
        const Result best = kmedoids(m, 4, passes);
        expect_consistent(m, best, 4);

        // Going back to the same state makes the ten single-pass calls draw the same starts, in
        // the same order, as the ten passes of the call above. This relies on each call taking up
        // the stream where the previous one stopped.
        lacuna::set_random_state(seed * 3 + 2, seed * 11 + 9);
        std::vector<Result> singles;
        for (int p = 0; p < passes; ++p) singles.push_back(kmedoids(m, 4, 1));
        double lowest = DBL_MAX;
        int reaching = 0;
        const Result* first_reaching = nullptr;
        std::set<std::vector<int>> distinct;
        for (const Result& s : singles) {
            lowest = std::min(lowest, s.error);
            distinct.insert(s.ids);
            // Passes count as the same solution when their medoids agree for every item. Cluster
            // numbers are left out, since two passes can number the same partition differently.
            if (s.ids == best.ids) {
                ++reaching;
                if (first_reaching == nullptr) first_reaching = &s;
            }
        }
        EXPECT_EQ(best.found, reaching) << seed;
        EXPECT_EQ(best.error, lowest) << seed;
        ASSERT_NE(first_reaching, nullptr);
        // The cluster numbers are those of the pass that gave the solution.
        EXPECT_EQ(best.numbers, first_reaching->numbers);
        // A seed tells something about the count only if the passes disagreed and the best
        // solution was reached more than once. At least three of the ten seeds must be like that,
        // or the comparisons above would prove little.
        if (distinct.size() > 1 && reaching > 1) ++seeds_with_rivals;
    }
    EXPECT_GE(seeds_with_rivals, 3);
}

TEST(Kmedoids, OneItemPerClusterIsItsOwnMedoid) {
    auto b = lacuna_test::make_blobs(3, 2, 9);
    const Result r = kmedoids(b.matrix, 6, 3);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.found, 3);
    EXPECT_EQ(r.error, 0.0);
    std::vector<int> identity(6);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(r.ids, identity);
    // Which item gets which number depends on the draw, so only the sorted numbers are fixed. The
    // ids do not depend on it, which is why all three passes count as one solution.
    std::vector<int> numbers = r.numbers;
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, identity);
}

TEST(Kmedoids, ZeroPassesRefinesTheGivenStartWithoutDrawing) {
    auto b = lacuna_test::make_blobs(3, 5, 3);
    std::vector<int> start = b.truth;
    std::swap(start[0], start[1]);
    lacuna::set_random_state(777, 888);
    const Result r = kmedoids(b.matrix, 3, 0, start);
    int a, s;
    lacuna::get_random_state(a, s);
    // An unchanged state shows that nothing was drawn: the start came from the ids alone.
    EXPECT_EQ(a, 777);
    EXPECT_EQ(s, 888);
    EXPECT_EQ(r.found, 1);
    expect_consistent(b.matrix, r, 3);
    EXPECT_EQ(canonical(r.numbers), canonical(b.truth));
}

TEST(Kmedoids, NegativePassesMakeOneRandomStart) {
    auto b = lacuna_test::make_blobs(3, 5, 3);
    lacuna::set_random_state(31, 41);
    const Result r = kmedoids(b.matrix, 3, -4);
    EXPECT_EQ(r.found, 1);
    expect_consistent(b.matrix, r, 3);
    // Replaying from the same state with one pass must give the same medoids, which shows that the
    // negative count made a real random start and did not read the ids.
    lacuna::set_random_state(31, 41);
    EXPECT_EQ(kmedoids(b.matrix, 3, 1).ids, r.ids);
}

TEST(Kmedoids, RefusedInputsTouchNothingButFound) {
    struct Case {
        int clusters, passes;
        std::vector<int> start;
        int status, found;
    };
    const std::vector<int> truth = lacuna_test::make_blobs(3, 5, 3).truth;
    std::vector<int> stray = truth;
    stray[4] = 3;
    std::vector<int> negative = truth;
    negative[7] = -1;
    std::vector<int> empty_cluster = truth;
    for (int& id : empty_cluster) id = id == 2 ? 0 : id;  // cluster 2 unused
    // The first row has no clusters, a negative count, and 16 clusters for 15 items. The second
    // has starts with a number past the last cluster, a negative number and an empty cluster.
    // Status is 1 throughout, so a caller can tell a refusal only by found being 0.
    const Case cases[] = {
        {0, 3, {}, 1, 0},          {-1, 3, {}, 1, 0},          {16, 3, {}, 1, 0},
        {3, 0, stray, 1, 0},       {3, 0, negative, 1, 0},     {3, 0, empty_cluster, 1, 0},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the call receives the matrix as writable data.
        auto b = lacuna_test::make_blobs(3, 5, 3);
        const std::vector<int> start =
            c.start.empty() ? std::vector<int>(15, kUntouched) : c.start;
        const Result r = kmedoids(b.matrix, c.clusters, c.passes, start);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.found, c.found) << c.clusters;
        EXPECT_EQ(r.ids, start);
        EXPECT_EQ(r.numbers, std::vector<int>(15, kUntouched));
        EXPECT_EQ(r.error, kUntouchedError);
    }
}

TEST(Kmedoids, OneItemBuildsNoDistanceMatrix) {
    RowPointerMatrix m(1, 2, {1.0, 2.0});
    const Result r = kmedoids(m, 1, 1);
    // Unlike a refused input, which gives status 1 and found 0, this gives status 0 and leaves
    // found at its marker too. A caller must look at the status before reading found.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.found, -99);
    EXPECT_EQ(r.ids, std::vector<int>(1, kUntouched));
    EXPECT_EQ(r.error, kUntouchedError);
}

TEST(Kmedoids, AdjustsTheDataEvenWhenRefusing) {
    auto b = lacuna_test::make_blobs(3, 5, 3);
    // Read before the call, which overwrites the matrix in place. Zero clusters are refused, yet
    // the value must still have become its base-2 logarithm, so the adjustment cannot wait for the
    // cluster count to be accepted.
    const double before = b.matrix.at(1, 0);
    const Result r = kmedoids(b.matrix, 0, 1, {}, AdjustOptions{1, 0, 0, 0});
    EXPECT_EQ(r.found, 0);
    EXPECT_NEAR(b.matrix.at(1, 0), std::log2(before), 1e-12);
}

TEST(Kmedoids, SuccessiveCallsContinueOneStream) {
    auto b = lacuna_test::make_blobs(3, 5, 3);
    lacuna::set_random_state(2718, 2818);
    const Result first = kmedoids(b.matrix, 4, 1);
    int a, s;
    lacuna::get_random_state(a, s);
    // The state must have moved, or the second call would merely repeat the first and the replays
    // below would show nothing about continuing the stream.
    EXPECT_FALSE(a == 2718 && s == 2818);
    const Result second = kmedoids(b.matrix, 4, 1);
    lacuna::set_random_state(a, s);
    EXPECT_EQ(kmedoids(b.matrix, 4, 1).numbers, second.numbers);
    lacuna::set_random_state(2718, 2818);
    EXPECT_EQ(kmedoids(b.matrix, 4, 1).numbers, first.numbers);
}

}  // namespace

namespace {

TEST(Kmedoids, InfiniteValuesStillNameAMedoidInEveryCluster) {
    // Infinite values make some distances infinite or NaN, so no member of
    // a cluster may beat the "not yet known" error; the cluster still gets
    // a medoid among its members.
    const double inf = std::numeric_limits<double>::infinity();
    // Items 0 and 2 both start with +inf, so their difference is NaN; items 0 and 1 have opposite
    // infinities and are infinitely far apart. Items 3 to 5 are finite, so ordinary and broken
    // distances occur together.
    RowPointerMatrix m(6, 2, {inf, 0, -inf, 0, inf, 1, 0, 0, 1, 1, 0, 1});
    for (int passes : {0, 1, 5}) {
        std::vector<int> start = passes == 0 ? std::vector<int>{0, 0, 1, 1, 2, 2}
                                             : std::vector<int>{};
        lacuna::set_random_state(4, 5);
        const Result r = kmedoids(m, 3, passes, start);
        ASSERT_EQ(r.status, 1);
        EXPECT_GE(r.found, 1);
        std::set<int> medoids(r.ids.begin(), r.ids.end());
        EXPECT_EQ(medoids.size(), 3u);
        // Only the structure is checked here. The nearest-medoid and total checks of
        // expect_consistent would fail on NaN, which compares false with everything.
        for (int medoid : medoids) {
            ASSERT_GE(medoid, 0);
            ASSERT_LT(medoid, 6);
            EXPECT_EQ(r.ids[medoid], medoid);
        }
        EXPECT_EQ(canonical(r.ids), canonical(r.numbers));
    }
}

}  // namespace

namespace {

// cluster_medoids gives the medoids and the best sums' bits of the scan.
void expect_the_scans_medoids(int clusters, int n, const Triangle& d,
                              const std::vector<int>& ids) {
    // Both sides start from the same marker, so an entry that neither search writes compares
    // equal, while one written by a single side stands out.
    std::vector<int> want_medoids(clusters, -7), got_medoids(clusters, -7);
    std::vector<double> want_errors(clusters), got_errors(clusters);
    lacuna::cluster_medoids_by_scanning(clusters, n, d.get(), ids.data(),
                                        want_medoids.data(), want_errors.data());
    lacuna::cluster_medoids(clusters, n, d.get(), ids.data(), got_medoids.data(),
                            got_errors.data());
    EXPECT_EQ(got_medoids, want_medoids);
    for (int j = 0; j < clusters; ++j) {
        // Comparing bits lets a NaN match an identical NaN, which == would not, and tells -0.0
        // from 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got_errors[j]),
                  std::bit_cast<std::uint64_t>(want_errors[j]));
    }
}

// The member lists against the scan over all items, where the early stop
// of a member's sum decides: negative, infinite and NaN distances, stray
// cluster numbers, empty clusters.
TEST(ClusterMedoids, MemberListsGiveTheScansResultsOnHostileDistances) {
    std::mt19937 rng(23);
    const double odd[] = {-2.0, -0.0, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 1e308};
    for (int round = 0; round < 30; ++round) {
        const int n = 2 + static_cast<int>(rng() % 40);
        const int clusters = 1 + static_cast<int>(rng() % 6);
        Triangle d(n);
        // About one distance in eight is an odd one; the others are whole numbers from -1 to 3, so
        // ties are common. Two distances of 1e308 overflow to infinity when added, and a negative
        // one can bring a sum back below the best after it had passed it.
        for (int i = 1; i < n; ++i)
            for (int k = 0; k < i; ++k)
                d[i][k] = rng() % 8 == 0 ? odd[rng() % 6] : static_cast<double>(rng() % 5) - 1.0;
        std::vector<int> ids(n);
        // The numbers run from -1 to clusters, both ends belonging to no cluster: with 3 clusters,
        // -1 and 3 are strays. There can also be more clusters than items, as with 2 items and 6
        // clusters, which leaves some empty.
        for (int& id : ids) id = static_cast<int>(rng() % (clusters + 2)) - 1;
        expect_the_scans_medoids(clusters, n, d, ids);
    }
}

// Distances that round when added: every member's sum in the scan's order
// gives the scan's best sums bit for bit, for clusters of every size
// modulo the four rows taken together (many rounds, so that the winners
// fall at every position of a group of four).
TEST(ClusterMedoids, MemberListsGiveTheScansSumsBitForBit) {
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        const int n = 5 + static_cast<int>(rng() % 80);
        const int clusters = 1 + static_cast<int>(rng() % 7);
        SCOPED_TRACE(testing::Message() << n << " items, " << clusters << " clusters");
        Triangle d(n);
        // The values lie between -0.1 and 3.6 and mostly have no short binary form, so adding them
        // in another order can change the last bits. The few negative ones mean that a partial sum
        // is not a lower bound of the whole.
        for (int i = 1; i < n; ++i)
            for (int k = 0; k < i; ++k) d[i][k] = uniform(rng) * 3.7 - 0.1;
        std::vector<int> ids(n);
        for (int& id : ids) id = static_cast<int>(rng() % clusters);
        expect_the_scans_medoids(clusters, n, d, ids);
    }
}

}  // namespace

namespace {

// The clusters' medoid searches side by side on threads: the same
// solution, total and count at 1, 2 and 7 threads.
TEST(Kmedoids, SameResultsAtAnyThreadCount) {
    std::mt19937 rng(808);
    const int n = 800, clusters = 9;
    Triangle d(n);
    // Items of the same remainder modulo 9 are 0 to 1.5 apart and those of neighbouring remainders
    // 1 to 2.5, so the groups overlap. All distances are multiples of 0.25, so equal sums can
    // occur and a choice that depended on thread timing could show.
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < i; ++k)
            d[i][k] = std::abs((i % clusters) - (k % clusters)) + static_cast<double>(rng() % 7) / 4.0;
    struct Outcome {
        std::vector<int> ids, numbers;
        std::uint64_t error;
        int found;
        bool operator==(const Outcome&) const = default;
    };
    // Each run sets the state again, so the four passes begin from the same starts and the thread
    // count is the only difference. The search is called on the triangle directly, without
    // building distances from data.
    const auto run = [&](int threads) {
        lacuna::set_thread_count(threads);
        lacuna::set_random_state(1234, 5678);
        Outcome o{std::vector<int>(n), std::vector<int>(n), 0, -9};
        double error = 0.0;
        EXPECT_EQ(lacuna::kmedoids(clusters, n, d.get(), 4, o.ids.data(), o.numbers.data(),
                                   &error, &o.found),
                  lacuna::Status::ok);
        o.error = std::bit_cast<std::uint64_t>(error);
        return o;
    };
    const Outcome want = run(1);
    EXPECT_EQ(run(2), want);
    EXPECT_EQ(run(7), want);
    // The setting outlasts this test, so it is put back for whatever runs next in the process.
    lacuna::set_thread_count(1);
}

}  // namespace
