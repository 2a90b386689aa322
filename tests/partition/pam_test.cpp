// k-medoids by PAM against independent definitions: BUILD as the greedy
// choice written out, SWAP as the exhaustive best-swap search and its end
// as a point no single swap improves, both checked by brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "runtime/thread_setting.h"
#include "lacuna.h"
#include "numeric/random.h"
#include "partition/medoid_set.h"
#include "partition/pam_build.h"
#include "partition/pam_swap.h"
#include "partition/pam_team.h"
#include "partition/partition_fixtures.h"
#include "support/host_buffers.h"

namespace {

using Triangle = reliability::HostTriangle;
using lacuna_test::RowPointerMatrix;

// The diagonal is answered here because the triangle holds entries only for pairs of different
// items: row i is filled for columns below i.
double dist(const Triangle& d, int a, int b) { return a == b ? 0.0 : d.at(a, b); }

// The total of a medoid set: every item's distance to its nearest medoid,
// summed in item order.
double total_of(const Triangle& d, const std::vector<int>& medoids) {
    // The order of the additions matters: the tests compare totals with exact equality, and adding
    // rounded doubles in another order could change the last bits.
    double sum = 0.0;
    for (int o = 0; o < d.items(); ++o) {
        // Infinity loses to any finite distance, so the first medoid is taken. An empty medoid
        // list would give an infinite total; the callers here pass at least one medoid.
        double best = std::numeric_limits<double>::infinity();
        for (int m : medoids) best = std::min(best, dist(d, o, m));
        sum += best;
    }
    return sum;
}

// Integer distances (many ties, exact sums) or real ones.
Triangle random_triangle(int n, std::mt19937& rng, bool integers) {
    Triangle d(n);
    // Both ends are included, so there are only seven possible values. Ties are common, two
    // different items can lie at distance 0, and sums of such values are exact in a double.
    std::uniform_int_distribution<int> small(0, 6);
    std::uniform_real_distribution<double> real(0.0, 10.0);
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < i; ++k) d[i][k] = integers ? small(rng) : real(rng);
    return d;
}

// BUILD by its definition: each step adds the item that gives the lowest
// total together with the medoids chosen so far, the lowest item on ties.
std::vector<int> build_by_definition(const Triangle& d, int k) {
    std::vector<int> chosen;
    for (int step = 0; step < k; ++step) {
        // -1 marks that no candidate has been tried in this step, so the starting value of
        // best_total is not compared with anything. With k above the item count the later steps
        // would find no candidate and append -1, so k must be at most d.items().
        int best = -1;
        double best_total = 0.0;
        for (int c = 0; c < d.items(); ++c) {
            if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) continue;
            std::vector<int> trial = chosen;
            trial.push_back(c);
            const double t = total_of(d, trial);
            // Candidates come in ascending order and only a strictly lower total replaces the
            // best, which leaves the lowest item on ties.
            if (best < 0 || t < best_total) {
                best = c;
                best_total = t;
            }
        }
        chosen.push_back(best);
    }
    // Items were appended in the order chosen; sorting makes the result comparable, element by
    // element, with the ascending medoids of the library.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// The classic SWAP: of all (medoid, non-medoid) pairs the one with the
// lowest new total, the lowest incoming item then the lowest outgoing
// medoid on ties, while it lowers the total.
std::vector<int> swap_by_exhaustive_search(const Triangle& d, std::vector<int> medoids) {
    // The loop ends: a round that goes on strictly lowers the total, which depends only on the set
    // of medoids, so no set can come back and there are finitely many.
    for (;;) {
        const double now = total_of(d, medoids);
        // Starting from the present total means that a swap leaving it equal is not taken.
        double best = now;
        int in = -1, out = -1;
        for (int c = 0; c < d.items(); ++c) {
            if (std::find(medoids.begin(), medoids.end(), c) != medoids.end()) continue;
            for (std::size_t s = 0; s < medoids.size(); ++s) {
                std::vector<int> trial = medoids;
                trial[s] = c;
                const double t = total_of(d, trial);
                // The strict comparison and the order of the loops settle ties: the incoming item
                // varies slowest, so the lowest one wins, then the lowest slot.
                if (t < best) {
                    best = t;
                    in = c;
                    // This is a slot in medoids, not an item number, whereas in is an item.
                    out = static_cast<int>(s);
                }
            }
        }
        // Also reached at once when every item is a medoid, since no candidate is left.
        if (in < 0) return medoids;
        medoids[out] = in;
        // Keeps slot order equal to item order, so that the lowest slot in the next round is again
        // the lowest outgoing medoid. The list passed in must be ascending for the same reason.
        std::sort(medoids.begin(), medoids.end());
    }
}

// The results of one clustering call. The -9 values show up in a comparison if the call leaves a
// field unwritten.
struct Outcome {
    int status = -9;
    std::vector<int> medoids, ids;
    std::uint64_t error_bits = 0;
    double error = 0.0;
    int found = -9;
    // The total is compared through its bit pattern, so that even 0.0 and -0.0 would count as
    // different. The error field itself takes no part, so whoever fills an Outcome must set
    // error_bits too.
    bool operator==(const Outcome& o) const {
        return status == o.status && medoids == o.medoids && ids == o.ids &&
               error_bits == o.error_bits && found == o.found;
    }
};

Outcome pam_of(const Triangle& d, int k, char start, int passes) {
    Outcome o;
    // A negative k would turn into a huge size in the cast, hence the clamp to 0. The -5 entries
    // are no valid item or cluster and reveal slots that were not written.
    o.medoids.assign(static_cast<std::size_t>(std::max(k, 0)), -5);
    o.ids.assign(static_cast<std::size_t>(d.items()), -5);
    o.error = -3.5;
    o.status = CLibPamfromdistances(k, d.items(), d.get(), start, passes, o.medoids.data(),
                                    o.ids.data(), &o.error, &o.found);
    o.error_bits = std::bit_cast<std::uint64_t>(o.error);
    return o;
}

// What every returned solution must satisfy: ascending distinct medoids,
// each item in the cluster of its nearest medoid (lowest cluster on ties,
// a medoid in its own), the total summed in item order.
void expect_consistent(const Triangle& d, const Outcome& o) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(o.status, 1);
    const int k = static_cast<int>(o.medoids.size());
    for (int j = 1; j < k; ++j) EXPECT_LT(o.medoids[j - 1], o.medoids[j]);
    double sum = 0.0;
    for (int i = 0; i < d.items(); ++i) {
        int want = 0;
        for (int j = 0; j < k; ++j) {
            // A medoid stays in its own cluster even if another medoid lies at distance 0. With
            // medoids 2 and 5 at distance 0, item 5 finds no strictly closer one at j = 0 and is
            // matched at j = 1; by distance alone it would end in cluster 0.
            if (o.medoids[j] == i) {
                want = j;
                break;
            }
            if (dist(d, i, o.medoids[j]) < dist(d, i, o.medoids[want])) want = j;
        }
        EXPECT_EQ(o.ids[i], want) << "item " << i;
        sum += dist(d, i, o.medoids[want]);
    }
    // Exact equality holds for real distances too, because both sides add the same values in item
    // order.
    EXPECT_EQ(o.error, sum);
}

TEST(PamBuild, EqualsTheGreedyDefinitionForEveryClusterCount) {
    std::mt19937 rng(2027);
    for (int round = 0; round < 40; ++round) {
        // n runs from 2 to 9. The parity of round is also that of n, so even sizes get integer
        // distances and odd sizes real ones.
        const int n = 2 + round % 8;
        const Triangle d = random_triangle(n, rng, round % 2 == 0);
        for (int k = 1; k <= n; ++k) {
            std::vector<int> medoids(k), slot_of(n), nearest(n);
            std::vector<double> near(n), second(n);
            // The set works on pointers into the vectors above, which must outlive it. It is not
            // reset between the two runs below, so the second BUILD starts on arrays the first has
            // filled.
            lacuna::MedoidSet set{k, n, medoids.data(), slot_of.data(), nearest.data(),
                                  near.data(), second.data()};
            for (int sums : {0, k + 1}) {  // read by columns, by rows
                lacuna::PamTeam team(n, k, sums);
                ASSERT_TRUE(team.ok());
                lacuna::pam_build(lacuna::TriangleDistances(d.get()), set, team);
                EXPECT_EQ(medoids, build_by_definition(d, k)) << "n " << n << " k " << k;
                // Compares the total held by the set with one computed afresh from the medoids
                // alone.
                EXPECT_EQ(set.total(), total_of(d, medoids));
            }
        }
    }
}

// BUILD then SWAP is the classic algorithm's path (on exact integer
// distances); from any start the end is a point where no single swap
// lowers the total, and the outputs describe one consistent solution.
TEST(PamSwap, FollowsTheExhaustiveSearchAndEndsWhereNoSwapHelps) {
    std::mt19937 rng(77);
    // Fixes the library's random sequence, so that the random starts below are the same in each
    // run of the test.
    lacuna::set_random_state(31, 41);
    for (int round = 0; round < 30; ++round) {
        const int n = 3 + round % 14;
        const bool integers = round % 3 != 0;
        const Triangle d = random_triangle(n, rng, integers);
        for (int k = 1; k <= n; ++k) {
            // Start 'b' is accepted with 0 passes, while 'r' needs at least one.
            const Outcome build = pam_of(d, k, 'b', 0);
            expect_consistent(d, build);
            EXPECT_EQ(build.found, 1);
            // Only exact sums allow a step by step comparison: with real distances, rounding could
            // order two nearly equal swaps differently and lead to another end.
            if (integers) {
                EXPECT_EQ(build.medoids,
                          swap_by_exhaustive_search(d, build_by_definition(d, k)))
                    << "n " << n << " k " << k;
            }
            const Outcome random = pam_of(d, k, 'r', 3);
            expect_consistent(d, random);
            EXPECT_GE(random.found, 1);
            EXPECT_LE(random.found, 3);
            for (const Outcome* o : {&build, &random}) {
                // Real totals get a relative margin for rounding, about 2e-11 on a total of 20;
                // integer totals must hold exactly.
                const double slack = integers ? 0.0 : 1e-12 * o->error;
                for (int s = 0; s < k; ++s) {
                    for (int c = 0; c < n; ++c) {
                        // Swapping in an item that is already a medoid would leave a duplicate and
                        // only k - 1 different medoids, which is no valid swap. For k equal to n
                        // nothing remains to check.
                        if (std::find(o->medoids.begin(), o->medoids.end(), c) !=
                            o->medoids.end())
                            continue;
                        std::vector<int> trial = o->medoids;
                        trial[s] = c;
                        EXPECT_GE(total_of(d, trial), o->error - slack)
                            << "n " << n << " k " << k << " swap " << o->medoids[s] << " for "
                            << c;
                    }
                }
            }
        }
    }
}

// The searches read the triangle by rows when they have room for the
// candidates' sums, by columns otherwise, on one thread or several: the
// same medoids and total, bit for bit.
TEST(PamSwap, ReadingByRowsOrByColumnsOnAnyThreadsGivesTheSameBits) {
    std::mt19937 rng(91);
    const int n = 400;
    const Triangle d = random_triangle(n, rng, false);
    for (int k : {1, 2, 7}) {
        // Empty until the first combination, one thread without sums, has run; its medoids and
        // total then serve as the reference for the other three.
        std::vector<int> want;
        std::uint64_t want_total = 0;
        for (int threads : {1, 7}) {
            // Set before the team is built, since the team's member count is checked below.
            lacuna::set_thread_count(threads);
            for (int sums : {0, k + 1}) {
                std::vector<int> medoids(k), slot_of(n), nearest(n);
                std::vector<double> near(n), second(n);
                lacuna::MedoidSet set{k, n, medoids.data(), slot_of.data(), nearest.data(),
                                      near.data(), second.data()};
                lacuna::PamTeam team(n, k, sums);
                ASSERT_TRUE(team.ok());
                EXPECT_EQ(team.candidate_sums() != nullptr, sums > 0);
                if (threads > 1) EXPECT_GT(team.members(), 1u);
                const lacuna::TriangleDistances triangle(d.get());
                lacuna::pam_build(triangle, set, team);
                // SWAP goes on from the medoids that BUILD left in the same set, so the order of
                // the two calls matters.
                const auto total = std::bit_cast<std::uint64_t>(lacuna::pam_swap(triangle, set, team));
                if (want.empty()) {
                    want = medoids;
                    want_total = total;
                }
                EXPECT_EQ(medoids, want) << "k " << k << " threads " << threads << " sums " << sums;
                EXPECT_EQ(total, want_total);
            }
        }
    }
    // The thread count outlives the test, so it is put back to one for those that follow.
    lacuna::set_thread_count(1);
}

TEST(Pam, AsManyClustersAsItemsMakesEveryItemAMedoid) {
    std::mt19937 rng(5);
    const Triangle d = random_triangle(7, rng, false);
    std::vector<int> all(7);
    std::iota(all.begin(), all.end(), 0);
    for (char start : {'b', 'r'}) {
        const Outcome o = pam_of(d, 7, start, 4);
        EXPECT_EQ(o.medoids, all);
        EXPECT_EQ(o.ids, all);
        EXPECT_EQ(o.error, 0.0);
        // With k equal to n there is only one possible medoid set, so each of the four random
        // passes reaches it; start 'b' reports 1 whatever the passes.
        EXPECT_EQ(o.found, start == 'b' ? 1 : 4);
    }
}

// Two groups on a line with one local optimum (each group's median): every
// random start reaches BUILD's solution and is counted.  Blobs far apart:
// both starts find the blobs.
TEST(Pam, RandomStartsCountThePassesThatReachTheReturnedMedoids) {
    // Items 1 and 4 are the middles of their groups. Their total is 1 + 0 + 2 for each group, 6 in
    // all.
    const std::vector<double> at{0.0, 1.0, 3.0, 100.0, 101.0, 103.0};
    Triangle line(6);
    // The positions ascend, so at[i] - at[k] is positive for k below i and needs no absolute
    // value.
    for (int i = 1; i < 6; ++i)
        for (int k = 0; k < i; ++k) line[i][k] = at[i] - at[k];
    lacuna::set_random_state(9, 10);
    const Outcome build = pam_of(line, 2, 'b', 0);
    const Outcome random = pam_of(line, 2, 'r', 10);
    EXPECT_EQ(build.medoids, (std::vector<int>{1, 4}));
    EXPECT_EQ(random.medoids, build.medoids);
    EXPECT_EQ(random.error_bits, build.error_bits);
    EXPECT_EQ(random.found, 10);

    const auto blobs = lacuna_test::make_blobs(4, 12, 3);
    // This is 4 times 12, the first two arguments of make_blobs; the 4 is also the number of
    // clusters asked for below.
    const int n = 48;
    Triangle d(n);
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < i; ++k) {
            const double dx = blobs.matrix.cdata()[i][0] - blobs.matrix.cdata()[k][0];
            const double dy = blobs.matrix.cdata()[i][1] - blobs.matrix.cdata()[k][1];
            d[i][k] = std::sqrt(dx * dx + dy * dy);
        }
    for (char start : {'b', 'r'}) {
        const Outcome o = pam_of(d, 4, start, 10);
        // Cluster numbers follow the ascending medoids and need not agree with the numbering of
        // the truth, so both sides are brought to one form first.
        EXPECT_EQ(lacuna_test::canonical(o.ids), lacuna_test::canonical(blobs.truth));
    }
}

TEST(Pam, BadArgumentsAreRefusedAndWriteNothing) {
    std::mt19937 rng(8);
    const Triangle d = random_triangle(6, rng, false);
    struct Bad {
        int k, items;
        char start;
        int passes;
    };
    // Each entry breaks a single rule: k zero, negative or above the item count, only one item, an
    // unknown start letter (case counts), or no positive number of passes with random starts.
    for (const Bad& bad : {Bad{0, 6, 'b', 0}, Bad{-2, 6, 'b', 0}, Bad{7, 6, 'b', 0},
                           Bad{1, 1, 'b', 0}, Bad{2, 6, 'x', 3}, Bad{2, 6, 'B', 3},
                           Bad{2, 6, 'r', 0}, Bad{2, 6, 'r', -1}}) {
        // Eight slots leave room for the largest k tried, 7, so a stray write would land inside
        // the vector and be seen.
        std::vector<int> medoids(8, -5), ids(6, -5);
        double error = -3.5;
        int found = -9;
        EXPECT_EQ(CLibPamfromdistances(bad.k, bad.items, d.get(), bad.start, bad.passes,
                                       medoids.data(), ids.data(), &error, &found),
                  0)
            << bad.k << " " << bad.items << " " << bad.start << " " << bad.passes;
        EXPECT_EQ(medoids, std::vector<int>(8, -5));
        EXPECT_EQ(ids, std::vector<int>(6, -5));
        EXPECT_EQ(error, -3.5);
        EXPECT_EQ(found, -9);
    }
}

// Data with missing values and weights: CLibPam is CLibGetdistancematrix
// followed by CLibPamfromdistances, bit for bit; refused codes leave the
// data as it was.
TEST(Pam, FromDataEqualsFromTheDistanceMatrix) {
    std::mt19937 rng(404);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    const int rows = 23, columns = 6;
    std::vector<double> values(rows * columns);
    std::vector<int> present(rows * columns);
    for (int i = 0; i < rows * columns; ++i) {
        // The row number modulo 3 shifts a whole row by 0, 4 or 8, which gives three groups of
        // rows. Index 25 is in row 4, so it is shifted by 4.
        values[i] = value(rng) + 4.0 * ((i / columns) % 3);
        // About one value in nine is marked missing.
        present[i] = rng() % 9 != 0;
    }
    const AdjustOptions none = lacuna_test::no_adjustment();
    for (char metric : {'e', 'b', 'c', 'u', 's', 'k'}) {
        for (int transpose : {0, 1}) {
            for (char start : {'b', 'r'}) {
                // Transposing swaps the roles: the 6 columns become the items and the 23 rows the
                // features, so the weights need one entry for each row.
                const int items = transpose ? columns : rows;
                const int features = transpose ? rows : columns;
                const int k = transpose ? 2 : 4;
                std::vector<double> weights(features);
                for (int f = 0; f < features; ++f) weights[f] = 0.5 + f % 3;
                // Built anew for each combination, so that nothing a call might do to the data
                // carries over to the next.
                RowPointerMatrix x(rows, columns, values, present);
                Triangle d(items);
                AdjustOptions r = none, c = none;
                ASSERT_EQ(CLibGetdistancematrix(rows, columns, x.data(), x.mask(),
                                                weights.data(), metric, transpose, &r, &c,
                                                d.get()),
                          1);
                lacuna::set_random_state(17, 19);
                const Outcome want = pam_of(d, k, start, 5);
                // The same state again, so that both calls draw the same random starts; without it
                // the second would continue the sequence of the first.
                lacuna::set_random_state(17, 19);
                Outcome got;
                got.medoids.assign(k, -5);
                got.ids.assign(items, -5);
                got.status = CLibPam(k, rows, columns, x.data(), x.mask(), weights.data(),
                                     transpose, metric, start, 5, &r, &c, got.medoids.data(),
                                     got.ids.data(), &got.error, &got.found);
                // Filled by hand because this Outcome does not come from pam_of, and the
                // comparison looks at error_bits.
                got.error_bits = std::bit_cast<std::uint64_t>(got.error);
                EXPECT_EQ(got, want) << metric << " " << transpose << " " << start;
            }
        }
    }
    // Refused: an unknown metric, a bad cluster count, passes 0 with
    // random starts; the data is not even adjusted.
    AdjustOptions log_rows{1, 0, 0, 0};
    // The bad count 24 is one more than the 23 rows, and medoids has 24 slots to match.
    for (auto [metric, k, start, passes] :
         {std::tuple{'z', 3, 'b', 0}, std::tuple{'e', 0, 'b', 0}, std::tuple{'e', 24, 'b', 0},
          std::tuple{'e', 3, 'r', 0}, std::tuple{'e', 3, 'q', 1}}) {
        RowPointerMatrix x(rows, columns, values, present);
        const RowPointerMatrix before(x);
        std::vector<double> weights(columns, 1.0);
        std::vector<int> medoids(24, -5), ids(rows, -5);
        double error = -3.5;
        int found = -9;
        AdjustOptions c = none;
        EXPECT_EQ(CLibPam(k, rows, columns, x.data(), x.mask(), weights.data(), 0, metric,
                          start, passes, &log_rows, &c, medoids.data(), ids.data(), &error,
                          &found),
                  0);
        EXPECT_EQ(x.value_bits(), before.value_bits());
        EXPECT_EQ(x.mask_values(), before.mask_values());
        EXPECT_EQ(medoids, std::vector<int>(24, -5));
        EXPECT_EQ(ids, std::vector<int>(rows, -5));
        EXPECT_EQ(error, -3.5);
        EXPECT_EQ(found, -9);
    }
}

TEST(Pam, SameBitsAtOneTwoAndSevenThreads) {
    std::mt19937 rng(606);
    const int n = 700, k = 11;
    Triangle d(n);
    // Items equal modulo 11 form a group. Within a group distances stay at or below 999 / 997,
    // about 1.002; between groups they are at least 1.5. For i = 12 and j = 3 the groups are 1 and
    // 3, which gives 3.0 plus the random part.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            d[i][j] = std::abs((i % k) - (j % k)) * 1.5 + static_cast<double>(rng() % 1000) / 997.0;
    for (char start : {'b', 'r'}) {
        // Thread count and random state are both set on each run, so the thread count is the only
        // thing that differs between runs.
        const auto run = [&](int threads) {
            CLibSetthreads(threads);
            lacuna::set_random_state(1234, 5678);
            return pam_of(d, k, start, 3);
        };
        const Outcome want = run(1);
        // Without this check, three refused calls would compare equal and the test would pass.
        ASSERT_EQ(want.status, 1);
        EXPECT_EQ(run(2), want);
        EXPECT_EQ(run(7), want);
    }
    CLibSetthreads(1);
}

}  // namespace
