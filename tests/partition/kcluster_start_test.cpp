// The starts of k-means and k-medians (random assignment, greedy k-means++,
// the host's centroids) and the assignment of items to given centroids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "lacuna.h"
#include "numeric/random.h"
#include "partition/kcluster.h"
#include "partition/kmeans_plus_plus.h"
#include "partition/partition_fixtures.h"
#include "support/lane_sets.h"

namespace {

using lacuna_test::canonical;
using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

// ------------------------------------------------------- the k-means++ draw

// Items on a line; the seeding weight of two items is their squared gap.
class LineWeights final : public lacuna::SeedingWeights {
public:
    explicit LineWeights(std::vector<double> x) : x_(std::move(x)) {}
    // Fills one row of n weights per candidate: rows[c * n + i] is the squared gap between item i
    // and candidate c. The last argument is ignored, so each weight is written in full whatever
    // the seeding already knows.
    void to_items(const int* candidates, int count, double* rows,
                  const lacuna::SeedingLeast*) override {
        const std::size_t n = x_.size();
        for (int c = 0; c < count; ++c) {
            for (std::size_t i = 0; i < n; ++i) {
                const double d = x_[i] - x_[static_cast<std::size_t>(candidates[c])];
                rows[static_cast<std::size_t>(c) * n + i] = d * d;
            }
        }
    }
    const std::vector<double>& x() const { return x_; }

private:
    std::vector<double> x_;
};

// The seeding as its definition reads, with probabilities written out:
// item i is drawn by u when P(items < i) < u <= P(items <= i), P(i) being
// D²(i) / sum D²; of the candidates, the first whose choice leaves the
// least sum of D².  *near_boundary: some u fell within 1e-9 of a boundary,
// or two candidates' sums were within a relative 1e-12.
std::vector<int> seeds_by_definition(const std::vector<double>& x, int k,
                                     const std::vector<double>& u, bool* near_boundary) {
    const int n = static_cast<int>(x.size());
    const int trials = lacuna::seeding_trials(k);
    // The first seed is uniform over the items. u[0] has to stay below 1, or the index would reach
    // n.
    std::vector<int> seeds{static_cast<int>(u[0] * n)};
    // The weights and their sums are kept in long double, so that where the type is wider than
    // double this model rounds less than the code it judges.
    std::vector<long double> d2(x.size());
    for (int i = 0; i < n; ++i) d2[i] = (x[i] - x[seeds[0]]) * (x[i] - x[seeds[0]]);
    for (int c = 1; c < k; ++c) {
        long double total = 0;
        for (long double w : d2) total += w;
        int best = -1;
        long double best_sum = 0;
        for (int t = 0; t < trials; ++t) {
            // u[0] went to the first seed, and each later centre uses the next block of trials
            // values. With 2 trials, centre 2 reads u[3] and u[4]. The order matters, because the
            // seeding under test receives the same array.
            const long double draw = u[1 + (c - 1) * trials + t];
            // A total of 0 means every item coincides with a seed. No probability can be formed
            // then, and item 0 is drawn.
            int drawn = total == 0 ? 0 : -1;
            long double below = 0;
            for (int i = 0; i < n && drawn < 0; ++i) {
                const long double upto = below + d2[i] / total;
                // A draw this close to a boundary could fall on either side after different
                // rounding, so the caller is told to drop it. Items of weight 0 are passed over,
                // since they add no boundary of their own.
                if (std::fabs(static_cast<double>(upto - draw)) < 1e-9 && d2[i] > 0) {
                    *near_boundary = true;
                }
                if (d2[i] > 0 && below < draw && draw <= upto) drawn = i;
                below = upto;
            }
            // Rounding can leave the running sum slightly under 1, so that a draw close to 1
            // passes every item. The last one takes it.
            if (drawn < 0) drawn = n - 1;
            // The sum that would remain if this candidate became a seed: each item keeps the
            // smaller of its present weight and its weight to the candidate.
            long double sum = 0;
            for (int i = 0; i < n; ++i) {
                const long double w = (x[i] - x[drawn]) * (x[i] - x[drawn]);
                sum += w < d2[i] ? w : d2[i];
            }
            // Two candidates whose sums are too near for double sums to
            // order them as these do (twins tie exactly and are decided
            // alike: the first).
            const auto at = [&](int item) { return x[static_cast<std::size_t>(item)]; };
            // Compared by coordinate and not by index, so that two different items at the same
            // place count as twins.
            if (best >= 0 && at(best) != at(drawn) &&
                std::fabs(static_cast<double>(sum - best_sum)) <=
                    1e-12 * static_cast<double>(sum + best_sum)) {
                *near_boundary = true;
            }
            // Strictly less, so the earlier candidate wins an exact tie.
            if (best < 0 || sum < best_sum) {
                best = drawn;
                best_sum = sum;
            }
        }
        seeds.push_back(best);
        // Only the chosen candidate is folded into the least weights. They are what the next
        // centre's probabilities are formed from.
        for (int i = 0; i < n; ++i) {
            const long double w = (x[i] - x[best]) * (x[i] - x[best]);
            d2[i] = w < d2[i] ? w : d2[i];
        }
    }
    return seeds;
}

TEST(KmeansPlusPlusDraw, PicksTheSeedsTheD2ProbabilitiesGive) {
    // Duplicates (weight 0 once a twin is a seed), unequal gaps; and enough
    // items for k = 20 and 30 (4 and 5 candidates per centre, the trials'
    // sums formed four side by side).  Draws whose candidates' sums nearly
    // tie are left out, so each k is counted.
    std::vector<double> wide;
    // 61 is prime, so (i * 37) % 61 takes a different value for each i below 60 and scatters the
    // items. The quadratic term makes the gaps uneven.
    for (int i = 0; i < 60; ++i) wide.push_back(static_cast<double>((i * 37) % 61) + 0.01 * i * i);
    struct Line {
        std::vector<double> x;
        std::vector<int> ks;
    };
    const Line lines[] = {{{0.0, 1.0, 1.0, 3.0, 7.0, 8.0, 20.0}, {2, 3, 5}}, {wide, {20, 30}}};
    std::mt19937 rng(5);
    // Staying clear of 0 and 1 keeps u[0] * n inside the item range and the other draws off the
    // ends of the cumulative sum.
    std::uniform_real_distribution<double> open(1e-6, 1.0 - 1e-6);
    int compared = 0;
    for (const Line& line : lines) {
        const std::vector<double>& x = line.x;
        LineWeights weights(x);
        for (int k : line.ks) {
            // One seeding object serves all 400 draws of a k, so anything left over from an
            // earlier seed() that affected a later one would show up here.
            lacuna::KmeansPlusPlus seeding(static_cast<int>(x.size()), k);
            ASSERT_TRUE(seeding.ok());
            int compared_k = 0;
            for (int draw = 0; draw < 400; ++draw) {
                std::vector<double> u(static_cast<std::size_t>(lacuna::seeding_draws(k)));
                for (double& v : u) v = open(rng);
                bool near_boundary = false;
                const std::vector<int> expected = seeds_by_definition(x, k, u, &near_boundary);
                // Near ties are decided by rounding, so neither answer could be called wrong. The
                // counters below make sure that this skip does not empty the test.
                if (near_boundary) continue;
                seeding.seed(u.data(), weights);
                for (int c = 0; c < k; ++c) {
                    ASSERT_EQ(seeding.centre(c), expected[c]) << "k " << k << " draw " << draw;
                }
                // Each item's start: the first seed of least weight.
                for (int i = 0; i < static_cast<int>(x.size()); ++i) {
                    int nearest = 0;
                    for (int c = 1; c < k; ++c) {
                        // Unsquared gaps order the seeds just as the squared weights do. Strictly
                        // less keeps the first seed among equals, which happens when twins or
                        // equidistant seeds are chosen.
                        if (std::fabs(x[i] - x[expected[c]]) < std::fabs(x[i] - x[expected[nearest]])) {
                            nearest = c;
                        }
                    }
                    ASSERT_EQ(seeding.nearest(i), nearest);
                }
                ++compared_k;
            }
            EXPECT_GT(compared_k, 50) << "k " << k;
            compared += compared_k;
        }
    }
    // The two lines give five values of k with 400 draws each, 2000 in all, and more than half
    // must have been compared.
    EXPECT_GT(compared, 1000);
}

TEST(KmeansPlusPlusDraw, SecondSeedFollowsTheGreedyD2LawOnTheLibrarysStream) {
    // k = 2, two candidates: P(seed 1 = s) = sum over the first seed f
    // (1/n) and the candidate pairs (a, b) of p_f(a) p_f(b) where the
    // better of a, b is s (a on equal sums).
    const std::vector<double> x{0.0, 1.0, 3.0, 7.0, 15.0};
    const int n = static_cast<int>(x.size());
    std::vector<double> law(x.size(), 0.0);
    // The sum of least squared gaps once f and c are both seeds. It is the quantity by which the
    // better of two candidates is chosen.
    const auto sum_with = [&](int f, int c) {
        double s = 0;
        for (int i = 0; i < n; ++i) {
            s += std::min((x[i] - x[f]) * (x[i] - x[f]), (x[i] - x[c]) * (x[i] - x[c]));
        }
        return s;
    };
    for (int f = 0; f < n; ++f) {
        double total = 0;
        for (int i = 0; i < n; ++i) total += (x[i] - x[f]) * (x[i] - x[f]);
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                // An item's chance of being drawn is its share of the squared gaps to f. The seed
                // itself has gap 0 and so chance 0. The two candidates are drawn independently,
                // which is why the chances multiply below.
                const double pa = (x[a] - x[f]) * (x[a] - x[f]) / total;
                const double pb = (x[b] - x[f]) * (x[b] - x[f]) / total;
                // b must be strictly better to win, so equal sums go to a. Swapping this rule
                // would shift the law wherever two candidates tie.
                const int better = sum_with(f, b) < sum_with(f, a) ? b : a;
                // The division by n is the uniform choice of f. Summed over f, a and b, the
                // entries of the law come to 1.
                law[better] += pa * pb / n;
            }
        }
    }
    LineWeights weights(x);
    lacuna::KmeansPlusPlus seeding(n, 2);
    ASSERT_TRUE(seeding.ok());
    // A fixed state makes the tally the same on each run, so the statistical bound below either
    // holds every time or fails every time.
    lacuna::set_random_state(12345, 67890);
    constexpr int kDraws = 40000;
    std::vector<int> tally(x.size(), 0);
    std::vector<double> u(static_cast<std::size_t>(lacuna::seeding_draws(2)));
    for (int draw = 0; draw < kDraws; ++draw) {
        for (double& v : u) v = lacuna::uniform_random();
        seeding.seed(u.data(), weights);
        tally[static_cast<std::size_t>(seeding.centre(1))] += 1;
    }
    for (int s = 0; s < n; ++s) {
        const double p = law[s];
        // The standard error of a frequency over 40000 draws. For p = 0.25 it is about 0.0022, so
        // the allowed gap is five times that plus 0.0001, about 0.011. The constant leaves some
        // room when p is 0 or close to it.
        const double spread = std::sqrt(p * (1 - p) / kDraws);
        EXPECT_NEAR(static_cast<double>(tally[s]) / kDraws, p, 5 * spread + 1e-4) << "item " << s;
    }
}

// --------------------------------------------------------------- the export

struct Outcome {
    std::vector<int> ids;
    // The defaults are values a run does not produce: a total is not negative and a count is not
    // -99. A call that leaves its outputs alone can be recognised by them.
    double error = -123.0;
    int found = -99;
};

Outcome run_start(RowPointerMatrix& m, int k, int passes, char method, char metric, char start,
                  int transpose = 0, double** centroids = nullptr, int** centroid_mask = nullptr,
                  std::vector<int> ids = {}, int single_moves = 0) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int features = transpose == 0 ? m.columns() : m.rows();
    std::vector<double> weights(static_cast<std::size_t>(features), 1.0);
    Outcome out;
    // Without start numbers the ids hold 42, which is not a cluster number for any k used here, so
    // an id that was not written stands out. When given, the ids go in as the start and come back
    // as the result.
    out.ids = ids.empty() ? std::vector<int>(static_cast<std::size_t>(items), 42) : ids;
    // The one neutral object is passed for both adjustments, so the values are clustered as they
    // stand.
    AdjustOptions none = lacuna_test::no_adjustment();
    CLibKclusterstart(k, m.rows(), m.columns(), m.data(), m.mask(), weights.data(), transpose,
                      passes, method, metric, start, single_moves, centroids, centroid_mask,
                      out.ids.data(),
                      &none, &none, &out.error, &out.found);
    return out;
}

RowPointerMatrix gapped_data(int rows, int columns, unsigned seed, double gaps = 0.1) {
    // A local generator seeded by the argument draws both the values and the gaps. Equal arguments
    // therefore give the same matrix, and the library's own random state is left alone.
    std::mt19937 rng(seed);
    std::vector<double> values = lacuna_test::random_values(rng, static_cast<std::size_t>(rows) * columns);
    lacuna_test::punch_gaps(rng, values, gaps);
    return RowPointerMatrix::with_gaps(rows, columns, values);
}

TEST(KclusterStart, AssignmentStartIsCLibKclusterBitForBit) {
    struct Case { char method, metric; int passes, transpose; };
    const Case cases[] = {{'a', 'e', 5, 0}, {'m', 'b', 3, 1}, {'a', 'c', 1, 0},
                          {'a', 's', -1, 1}, {'m', 'e', 4, 0}};
    for (const Case& c : cases) {
        RowPointerMatrix m = gapped_data(40, 6, 3);
        // Both entry points take non-const data, so each gets its own matrix and neither can see
        // what the other did to it.
        RowPointerMatrix copy = m;
        lacuna::set_random_state(777, 888);
        const Outcome ours = run_start(m, 4, c.passes, c.method, c.metric, 'a', c.transpose);
        const int items = c.transpose == 0 ? 40 : 6;
        std::vector<double> weights(c.transpose == 0 ? 6 : 40, 1.0);
        std::vector<int> ids(static_cast<std::size_t>(items), 42);
        double error = 0;
        int found = 0;
        AdjustOptions none = lacuna_test::no_adjustment();
        // Set a second time because the first call has used up draws. Both entry points have to
        // start from the same state to be comparable bit for bit.
        lacuna::set_random_state(777, 888);
        CLibKcluster(4, 40, 6, copy.data(), copy.mask(), weights.data(), c.transpose, c.passes,
                     c.method, c.metric, ids.data(), &none, &none, &error, &found);
        EXPECT_EQ(ours.ids, ids) << c.method << c.metric << c.passes;
        EXPECT_TRUE(same_bits(ours.error, error));
        EXPECT_EQ(ours.found, found);
    }
}

TEST(KclusterStart, EachSeedingTakesItsDocumentedDraws) {
    RowPointerMatrix m = gapped_data(60, 4, 9);
    for (int k : {1, 3, 8}) {
        for (int passes : {1, 3}) {
            lacuna::set_random_state(4242, 2424);
            const Outcome out = run_start(m, k, passes, 'a', 'b', 'p');
            ASSERT_GE(out.found, 1);
            // The state after the call is read before the generator is wound back. It must equal
            // the state after passes * seeding_draws(k) plain draws, which shows that moving the
            // items afterwards takes nothing from the stream.
            int a = 0, b = 0;
            lacuna::get_random_state(a, b);
            lacuna::set_random_state(4242, 2424);
            // The values are thrown away. Only how far they advance the state matters.
            for (int d = 0; d < passes * lacuna::seeding_draws(k); ++d) lacuna::uniform_random();
            int expected_a = 0, expected_b = 0;
            lacuna::get_random_state(expected_a, expected_b);
            EXPECT_EQ(a, expected_a) << "k " << k << " passes " << passes;
            EXPECT_EQ(b, expected_b);
        }
    }
}

// Lloyd's iteration as it is usually written: every item to its nearest
// centre (mean squared difference over the features present in both, the
// first of equal ones), every centre the mean of its items, until nothing
// moves.  Items as rows, no centre left empty on the data used here.
std::vector<int> lloyd(const RowPointerMatrix& m, std::vector<std::vector<double>> centres) {
    const int n = m.rows(), f = m.columns(), k = static_cast<int>(centres.size());
    // -1 is no centre, so every item counts as moved in the first round and the centres are
    // recomputed at least once before the loop can end.
    std::vector<int> ids(static_cast<std::size_t>(n), -1);
    const std::vector<int> all(static_cast<std::size_t>(f), 1);
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < n; ++i) {
            int best = 0;
            double best_d = std::numeric_limits<double>::infinity();
            for (int j = 0; j < k; ++j) {
                const double d = lacuna_test::mean_difference(lacuna_test::row_of(m, i),
                                                              lacuna_test::mask_of(m, i),
                                                              centres[j], all, true);
                if (d < best_d) {
                    best = j;
                    best_d = d;
                }
            }
            moved |= ids[i] != best;
            ids[i] = best;
        }
        for (int j = 0; j < k; ++j) {
            for (int c = 0; c < f; ++c) {
                double sum = 0;
                int count = 0;
                for (int i = 0; i < n; ++i) {
                    if (ids[i] == j && m.cmask()[i][c] != 0) {
                        sum += m.cdata()[i][c];
                        ++count;
                    }
                }
                // A coordinate with no present value among the centre's items keeps its old value,
                // which also avoids dividing by 0.
                if (count > 0) centres[j][c] = sum / count;
            }
        }
    }
    return ids;
}

TEST(KclusterStart, GivenCentroidsReachLloydsPartitionFromThem) {
    // Four blobs, started from centres that put two of them together and
    // split a third: the host's start must be followed, not improved on.
    lacuna_test::Blobs blobs = lacuna_test::make_blobs(4, 25, 11);
    const std::vector<std::vector<double>> centres{{10.0, 7.0}, {39.8, 0.0}, {60.0, 15.0},
                                                   {40.2, 0.0}};
    const std::vector<int> expected = lloyd(blobs.matrix, centres);
    for (int transpose : {0, 1}) {
        // The centroids are turned together with the data: a 4 by 2 matrix when items are rows, 2
        // by 4 when they are columns. Their orientation follows the same transpose flag.
        RowPointerMatrix m = transpose == 0 ? blobs.matrix : blobs.matrix.transposed();
        std::vector<double> values;
        for (int j = 0; j < 4; ++j) values.insert(values.end(), centres[j].begin(), centres[j].end());
        RowPointerMatrix given(4, 2, values);
        RowPointerMatrix given_t = given.transposed();
        RowPointerMatrix& shaped = transpose == 0 ? given : given_t;
        const Outcome out = run_start(m, 4, 7, 'a', 'e', 'c', transpose, shaped.data(),
                                      shaped.mask());
        // Seven passes are asked for, yet a count of 1 is expected: the start is given and not
        // drawn, so repeating it could bring nothing new.
        EXPECT_EQ(out.found, 1);
        EXPECT_EQ(out.ids, expected) << "transpose " << transpose;
        // No cluster may have been lost on the way, so all four numbers have to occur.
        EXPECT_EQ(std::set<int>(out.ids.begin(), out.ids.end()).size(), 4u);
    }
}

TEST(KclusterStart, KmeansPlusPlusFindsSeparatedBlobs) {
    lacuna_test::Blobs blobs = lacuna_test::make_blobs(6, 30, 2);
    for (char method : {'a', 'm'}) {
        for (char metric : {'e', 'b'}) {
            lacuna::set_random_state(31, 41);
            const Outcome out = run_start(blobs.matrix, 6, 3, method, metric, 'p');
            EXPECT_GE(out.found, 1);
            // Which blob receives which number depends on the draws, so the partitions are
            // compared in canonical form and not number by number.
            EXPECT_EQ(canonical(out.ids), canonical(blobs.truth)) << method << metric;
        }
    }
}

TEST(KclusterStart, AStartThatLeavesAClusterEmptyGivesItTheFarthestItem) {
    // Centroid 1 is nearest to no item: item 3 (farthest from its centroid
    // 2) moves to it.
    RowPointerMatrix m(4, 1, {0.0, 1.0, 2.0, 10.0});
    RowPointerMatrix given(3, 1, {0.0, 1000.0, 1.0});
    const Outcome out = run_start(m, 3, 1, 'a', 'e', 'c', 0, given.data(), given.mask());
    // Items 0, 1, 2 and 10 against centroids 0, 1000 and 1 go to clusters 0, 2, 2 and 2. The item
    // at 10 has the largest squared distance, 81, and fills cluster 1. The means become 0, 10 and
    // 1.5; the item at 1 is then 0.25 from 1.5 but 1 from 0, so nothing moves further.
    EXPECT_EQ(out.ids, (std::vector<int>{0, 2, 2, 1}));
    // Fewer distinct items than seeds: every cluster still has an item.
    RowPointerMatrix same(6, 2, std::vector<double>(12, 3.5));
    for (char start : {'p', 'c'}) {
        RowPointerMatrix centres(3, 2, std::vector<double>(6, 3.5));
        const Outcome all = run_start(same, 3, 2, 'a', 'e', start, 0, centres.data(),
                                      centres.mask());
        ASSERT_GE(all.found, 1);
        std::vector<int> sizes(3, 0);
        for (int id : all.ids) sizes[static_cast<std::size_t>(id)] += 1;
        for (int s : sizes) EXPECT_GE(s, 1) << start;
    }
}

TEST(KclusterStart, BadInputWritesNothing) {
    RowPointerMatrix given(3, 4, std::vector<double>(12, 1.0));
    RowPointerMatrix hollow = given;  // centroid 1 has no value present
    // The mask alone is cleared. The values stay, so the refusal has to come from reading the
    // mask.
    for (int c = 0; c < 4; ++c) hollow.present(1, c) = 0;
    struct Case { const char* what; int k, passes; char method, metric, start; bool centroids, hollow; std::vector<int> ids; };
    const std::vector<Case> cases{
        {"k above the items", 11, 3, 'a', 'e', 'p', false, false, {}},
        {"k of 0", 0, 3, 'a', 'e', 'p', false, false, {}},
        {"unknown start", 3, 3, 'a', 'e', 'r', false, false, {}},
        {"unknown method", 3, 3, 'x', 'e', 'p', false, false, {}},
        {"unknown metric", 3, 3, 'a', 'z', 'p', false, false, {}},
        {"no centroids for 'c'", 3, 1, 'a', 'e', 'c', false, false, {}},
        {"a centroid with nothing present", 3, 1, 'a', 'e', 'c', true, true, {}},
        {"a start number out of range", 3, 0, 'a', 'e', 'a', false, false,
         {0, 1, 2, 3, 0, 1, 2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        // A new matrix for each case, so a change made in one case cannot carry over into the next
        // comparison.
        RowPointerMatrix m = gapped_data(10, 4, 1);
        const auto before = m.value_bits();
        RowPointerMatrix& centres = c.hollow ? hollow : given;
        std::vector<double> weights(4, 1.0);
        // One case brings its own start numbers, where 3 is out of range because k = 3 allows 0 to
        // 2. It runs with 0 passes. The other cases use the filler 42.
        std::vector<int> ids = c.ids.empty() ? std::vector<int>(10, 42) : c.ids;
        const std::vector<int> ids_before = ids;
        double error = -123.0;
        int found = -99;
        // With adjustments that do alter values, the unchanged bits below show that the arguments
        // are checked before the data is touched.
        AdjustOptions centre{0, 1, 0, 1};  // would change the data
        CLibKclusterstart(c.k, 10, 4, m.data(), m.mask(), weights.data(), 0, c.passes, c.method,
                          c.metric, c.start, 1, c.centroids ? centres.data() : nullptr,
                          c.centroids ? centres.mask() : nullptr, ids.data(), &centre, &centre,
                          &error, &found);
        // The count is the one output that does change: it goes from -99 to 0, which is how the
        // host learns of the refusal. The ids and the error keep what the caller put there.
        EXPECT_EQ(found, 0) << c.what;
        EXPECT_EQ(ids, ids_before) << c.what;
        EXPECT_EQ(error, -123.0) << c.what;
        EXPECT_EQ(m.value_bits(), before) << c.what;
    }
}


// The 'e' total of a partition (items as rows, nothing missing): every
// item's mean squared difference to its cluster's mean.
double brute_total(const RowPointerMatrix& m, const std::vector<int>& ids, int k) {
    const int n = m.rows(), f = m.columns();
    // These rows hold sums at first; the division by the cluster size comes at the point of use.
    // Only clusters that own an item are looked up there, so an empty cluster causes no division
    // by 0.
    std::vector<std::vector<double>> mean(static_cast<std::size_t>(k), std::vector<double>(f, 0.0));
    std::vector<int> size(static_cast<std::size_t>(k), 0);
    for (int i = 0; i < n; ++i) {
        size[ids[i]] += 1;
        for (int c = 0; c < f; ++c) mean[ids[i]][c] += m.cdata()[i][c];
    }
    double total = 0;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < f; ++c) {
            const double d = m.cdata()[i][c] - mean[ids[i]][c] / size[ids[i]];
            // Dividing by f turns the squared difference into a mean over the features, as 'e'
            // does with unit weights. Two items at 0 and 2 with one feature have mean 1 and give a
            // total of 2.
            total += d * d / f;
        }
    }
    return total;
}

// Blobs one unit apart along a line, so overlapping that the moves run
// over several sweeps.
RowPointerMatrix line_of_blobs(int rows, int blobs, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<double> values = lacuna_test::random_values(rng, static_cast<std::size_t>(rows) * 2);
    // Only the first of the two columns is shifted, by 0 up to blobs - 1, so the groups lie along
    // that axis and the second column is pure noise.
    for (int i = 0; i < rows; ++i) values[static_cast<std::size_t>(i) * 2] += i % blobs;
    return RowPointerMatrix::with_gaps(rows, 2, values);
}

// Nearest centroids alone can stop too early, since a move also shifts both means. An item at
// squared distance 4 from the mean of its pair and 5 from the mean of a cluster of four: leaving
// lowers the total by 2/1 * 4 = 8, joining raises it by 4/5 * 5 = 4, so the move gains 4 although
// the other mean is farther.
TEST(KclusterStart, SingleMovesEndWhereNoMoveLowersTheTotal) {
    struct Data { RowPointerMatrix m; int k; };
    // Both data sets are without gaps, since the single moves apply only to complete data.
    Data sets[] = {{gapped_data(80, 3, 12, 0.0), 5}, {line_of_blobs(120, 4, 9), 4}};
    for (Data& c : sets) {
        const int n = c.m.rows();
        for (char start : {'a', 'p'}) {
            lacuna::set_random_state(5, 6);
            // The same state gives this run the same starts as the one with single moves, so it
            // bounds what the latter may return. The small factor allows for totals that were
            // summed in a different order.
            const Outcome lloyd = run_start(c.m, c.k, 3, 'a', 'e', start);
            lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                lacuna::set_random_state(5, 6);
                const Outcome moved =
                    run_start(c.m, c.k, 3, 'a', 'e', start, 0, nullptr, nullptr, {}, 1);
                // Inside a lambda a failed ASSERT leaves only the lambda, so the remaining lane
                // sets are still tried.
                ASSERT_GE(moved.found, 1);
                EXPECT_LE(moved.error, lloyd.error * (1 + 1e-12)) << start;
                const double base = brute_total(c.m, moved.ids, c.k);
                // Checks the reported total against one formed from scratch, so that a total
                // carried along through the moves cannot drift away from the partition it belongs
                // to.
                EXPECT_NEAR(moved.error, base, 1e-12 * base);
                std::vector<int> size(static_cast<std::size_t>(c.k), 0);
                for (int id : moved.ids) size[static_cast<std::size_t>(id)] += 1;
                for (int i = 0; i < n; ++i) {
                    // The only member of a cluster is not tried elsewhere, because that would
                    // empty its cluster and change the number of clusters.
                    if (size[static_cast<std::size_t>(moved.ids[i])] < 2) continue;
                    for (int j = 0; j < c.k; ++j) {
                        if (j == moved.ids[i]) continue;
                        // Every other placement of every item is tried by brute force, with both
                        // means recomputed. None may be lower by more than a relative 1e-9, a
                        // margin for rounding in the two sums.
                        std::vector<int> other = moved.ids;
                        other[i] = j;
                        EXPECT_GE(brute_total(c.m, other, c.k), base * (1 - 1e-9))
                            << i << " to " << j;
                    }
                }
            });
        }
    }
    // Where they do not apply (a gap, another measure, medians) nothing changes.
    struct Case { char method, metric; double gaps; };
    for (const Case& c : {Case{'a', 'e', 0.05}, Case{'a', 'b', 0.0}, Case{'m', 'e', 0.0}}) {
        RowPointerMatrix data = gapped_data(50, 3, 13, c.gaps);
        lacuna::set_random_state(7, 8);
        const Outcome plain = run_start(data, 4, 3, c.method, c.metric, 'p');
        lacuna::set_random_state(7, 8);
        const Outcome asked = run_start(data, 4, 3, c.method, c.metric, 'p', 0, nullptr, nullptr,
                                        {}, 1);
        // Asking for single moves must leave ids and total exactly as they were, so the flag has
        // to be ignored here and not merely do little.
        EXPECT_EQ(asked.ids, plain.ids) << c.method << c.metric;
        EXPECT_TRUE(same_bits(asked.error, plain.error));
    }
}

// The seeding and the centroid start sweep items with gaps four at a time
// against packed seeds or centroids that may have gaps too: the same
// partitions, totals and counts as the one-pair path, on every lane set.
TEST(KclusterStart, StartsOnDataWithGapsAreThoseOfTheOnePairPath) {
    struct Case {
        double gaps;
        char metric;
        lacuna::StartKind kind;
    };
    const Case cases[] = {{0.05, 'e', lacuna::StartKind::kmeans_plus_plus},
                          {0.3, 'b', lacuna::StartKind::kmeans_plus_plus},
                          {0.3, 'E', lacuna::StartKind::kmeans_plus_plus},
                          {0.2, 'e', lacuna::StartKind::given_centroids}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gaps << " " << c.metric);
        const RowPointerMatrix m = gapped_data(300, 7, 31, c.gaps);
        const RowPointerMatrix centres = gapped_data(5, 7, 32, 0.3);
        const lacuna::ItemView items(m.rows(), m.columns(), m.cdata(), m.cmask(), 0);
        const std::vector<double> weights(7, 1.0);
        lacuna::KclusterStart start;
        start.kind = c.kind;
        // Set for 'e' only. The start is told this separately, since the other measures are not
        // declared to be squared.
        start.measure_is_squared = c.metric == 'e';
        // The centroids are filled in for every case, including the seeded ones, where the kind
        // selects k-means++ and not these values.
        start.centroids = centres.cdata();
        start.centroid_mask = centres.cmask();
        const auto run = [&](lacuna::ManyPath path) {
            // Part of the lambda so that each path and each lane set seeds from the same draws.
            lacuna::set_random_state(5, 6);
            Outcome out;
            out.ids.assign(300, 0);
            EXPECT_EQ(lacuna::kcluster_with_start(5, items, weights.data(), 3,
                                                  lacuna::CentroidRule::mean, c.metric, start,
                                                  out.ids.data(), &out.error, &out.found, path),
                      lacuna::Status::ok);
            return out;
        };
        // The yardstick is computed once before the lane sets are gone through; each swept outcome
        // has to match it in all three parts.
        const Outcome full = run(lacuna::ManyPath::pair_by_pair);
        lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
            const Outcome swept = run(lacuna::ManyPath::sweep);
            EXPECT_EQ(swept.ids, full.ids);
            EXPECT_TRUE(same_bits(swept.error, full.error));
            EXPECT_EQ(swept.found, full.found);
        });
    }
}

TEST(KclusterStart, PassesThatReachTheBestStartCountAsOnThreads) {
    // One thread passes over the moves of a pass that reached the best
    // pass's partition; passes side by side make them: the same outcome.
    lacuna_test::Blobs blobs = lacuna_test::make_blobs(5, 300, 4);
    RowPointerMatrix noise = gapped_data(1500, 2, 5, 0.0);
    for (RowPointerMatrix* m : {&blobs.matrix, &noise}) {
        CLibSetthreads(1);
        lacuna::set_random_state(17, 18);
        // The single-thread outcome comes first and is the reference. Single moves are switched
        // on, since these are the moves that one thread may pass over.
        const Outcome one = run_start(*m, 5, 8, 'a', 'e', 'p', 0, nullptr, nullptr, {}, 1);
        for (int threads : {2, 7}) {
            CLibSetthreads(threads);
            lacuna::set_random_state(17, 18);
            const Outcome many = run_start(*m, 5, 8, 'a', 'e', 'p', 0, nullptr, nullptr, {}, 1);
            EXPECT_EQ(many.ids, one.ids) << threads;
            EXPECT_TRUE(same_bits(many.error, one.error));
            EXPECT_EQ(many.found, one.found);
        }
        CLibSetthreads(1);
        // On well separated blobs all 8 passes end in the same partition, so the count must be 8.
        // The noise has no such certain number and is only compared across thread counts.
        if (m == &blobs.matrix) EXPECT_EQ(one.found, 8);
    }
}

// ------------------------------------------------------ assignment of items

struct Assigned {
    std::vector<int> ids;
    std::vector<double> nearest;
    std::vector<std::vector<double>> table;
    // The return values of the two calls, nearest centroids in one and the full table in all. The
    // tests read 1 as success and 0 as refusal.
    int one = 0, all = 0;
};

Assigned assign(RowPointerMatrix& m, RowPointerMatrix& centres, int k, char metric,
                int transpose = 0) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int features = transpose == 0 ? m.columns() : m.rows();
    std::vector<double> weights(static_cast<std::size_t>(features), 1.0);
    // The weights repeat 0.5, 0.75, 1.0 along the features. The test that compares with the
    // distance matrix builds the same sequence, and the two have to be changed together.
    for (int f = 0; f < features; ++f) weights[f] = 0.5 + 0.25 * (f % 3);
    Assigned a;
    // The fillers -5 and -1.0 are neither a cluster number nor a distance, so entries that a call
    // did not write can be told apart.
    a.ids.assign(static_cast<std::size_t>(items), -5);
    a.nearest.assign(static_cast<std::size_t>(items), -1.0);
    a.table.assign(static_cast<std::size_t>(items), std::vector<double>(static_cast<std::size_t>(k), -1.0));
    std::vector<double*> rows;
    // The pointers lead into the rows of the table, which must keep their size until the second
    // call has filled them.
    for (auto& row : a.table) rows.push_back(row.data());
    a.one = CLibNearestcentroids(m.rows(), m.columns(), m.data(), m.mask(), weights.data(),
                                 transpose, metric, k, centres.data(), centres.mask(),
                                 a.ids.data(), a.nearest.data());
    a.all = CLibCentroiddistances(m.rows(), m.columns(), m.data(), m.mask(), weights.data(),
                                  transpose, metric, k, centres.data(), centres.mask(),
                                  rows.data());
    return a;
}

TEST(CentroidAssignment, DistancesAreThoseOfTheItemsAsCentroids) {
    // Centroids copied from items 3, 8 and 0: item i against centroid j is
    // the distance matrix's entry for items i and the copied one.
    RowPointerMatrix m = gapped_data(12, 5, 21, 0.15);
    const int picked[] = {3, 8, 0};
    std::vector<double> values;
    std::vector<int> present;
    for (int p : picked) {
        for (int c = 0; c < 5; ++c) {
            values.push_back(m.cdata()[p][c]);
            present.push_back(m.cmask()[p][c]);
        }
    }
    RowPointerMatrix centres(3, 5, values, present);
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'}) {
        std::vector<double> weights(5);
        for (int f = 0; f < 5; ++f) weights[f] = 0.5 + 0.25 * (f % 3);
        std::vector<std::vector<double>> lower(12);
        // The distance matrix is a lower triangle: row i holds the distances to items 0 up to i -
        // 1. Row 0 has no entries, so its pointer can stay null.
        std::vector<double*> rows(12, nullptr);
        for (int i = 1; i < 12; ++i) {
            lower[i].assign(static_cast<std::size_t>(i), 0.0);
            rows[i] = lower[i].data();
        }
        RowPointerMatrix copy = m;
        AdjustOptions none = lacuna_test::no_adjustment();
        ASSERT_EQ(CLibGetdistancematrix(12, 5, copy.data(), copy.mask(), weights.data(), metric, 0,
                                        &none, &none, rows.data()), 1);
        const Assigned a = assign(m, centres, 3, metric);
        ASSERT_EQ(a.one, 1);
        ASSERT_EQ(a.all, 1);
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 3; ++j) {
                const int p = picked[j];
                // The triangle holds each pair once, under the larger index. Item 9 against the
                // copy of item 3 reads lower[9][3], item 5 against the copy of item 8 reads
                // lower[8][5], and an item against its own copy is expected at 0.
                const double expected = i == p ? 0.0 : i > p ? lower[i][p] : lower[p][i];
                EXPECT_NEAR(a.table[i][j], expected, 1e-12) << metric << " " << i << " " << j;
            }
            int least = 0;
            // The first centroid of least distance wins a tie, so the ids can be checked exactly.
            for (int j = 1; j < 3; ++j) least = a.table[i][j] < a.table[i][least] ? j : least;
            EXPECT_EQ(a.ids[i], least);
            // The table may differ from the distance matrix by 1e-12, but the two centroid calls
            // have to agree with each other to the bit.
            EXPECT_TRUE(same_bits(a.nearest[i], a.table[i][least]));
        }
    }
}

TEST(CentroidAssignment, TransposedItemsGiveTheSameBits) {
    RowPointerMatrix m = gapped_data(30, 6, 8);
    RowPointerMatrix centres(2, 6, {0.1, -1.0, 2.0, 0.0, 1.0, -3.0, 3.0, 0.5, -0.5, 1.0, 0.0, 2.0});
    RowPointerMatrix mt = m.transposed();
    RowPointerMatrix ct = centres.transposed();
    const Assigned rows = assign(m, centres, 2, 'c');
    // Data and centroids are both transposed, while assign() sizes the weights by the features, so
    // both calls work on the same numbers and only the way they are read differs.
    const Assigned columns = assign(mt, ct, 2, 'c', 1);
    EXPECT_EQ(rows.ids, columns.ids);
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(same_bits(rows.nearest[i], columns.nearest[i]));
        for (int j = 0; j < 2; ++j) EXPECT_TRUE(same_bits(rows.table[i][j], columns.table[i][j]));
    }
}

TEST(CentroidAssignment, BadInputWritesNothing) {
    RowPointerMatrix m = gapped_data(10, 4, 2);
    RowPointerMatrix centres(2, 4, std::vector<double>(8, 1.0));
    RowPointerMatrix hollow = centres;
    for (int c = 0; c < 4; ++c) hollow.present(0, c) = 0;
    struct Case { const char* what; RowPointerMatrix* centres; int k; char metric; };
    const Case cases[] = {{"unknown metric", &centres, 2, 'z'},
                          {"no clusters", &centres, 0, 'e'},
                          {"a centroid with nothing present", &hollow, 2, 'e'}};
    for (const Case& c : cases) {
        // Both entry points run before anything is checked, so each case tests the two refusals
        // together.
        const Assigned a = assign(m, *c.centres, c.k, c.metric);
        EXPECT_EQ(a.one, 0) << c.what;
        EXPECT_EQ(a.all, 0) << c.what;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(a.ids[i], -5) << c.what;
            EXPECT_EQ(a.nearest[i], -1.0) << c.what;
            // For the case with k = 0 the rows of the table are empty and this loop does nothing.
            // There only the ids and the nearest distances could show a write.
            for (double d : a.table[i]) EXPECT_EQ(d, -1.0) << c.what;
        }
    }
}

// ------------------------------------------------------------------ threads

TEST(KclusterStart, SameBitsOnOneTwoAndSevenThreads) {
    RowPointerMatrix data = gapped_data(3000, 6, 17, 0.05);
    // Gaps and complete data may take different paths, and the single moves asked for below apply
    // only to complete data under 'e', so both kinds are run.
    RowPointerMatrix complete = gapped_data(3000, 6, 18, 0.0);
    // Five centroids of six features, written row after row.
    RowPointerMatrix centres(5, 6, std::vector<double>{
        0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, -1, 2, -2, 1, 0, 3,
        2, -2, 0, 1, 1, 0, -3, 0, 1, 2, -1, 0});
    struct Run { Outcome out; Assigned assigned; };
    const auto run_all = [&](RowPointerMatrix& m, char metric, int passes) {
        Run r;
        // Each run has to start from the same state, or different seeds would look like an effect
        // of the thread count.
        lacuna::set_random_state(99, 100);
        r.out = run_start(m, 5, passes, 'a', metric, 'p', 0, nullptr, nullptr, {}, 1);
        r.assigned = assign(m, centres, 5, metric);
        return r;
    };
    for (RowPointerMatrix* m : {&data, &complete}) {
        for (char metric : {'e', 'c'}) {
            for (int passes : {1, 4}) {
                CLibSetthreads(1);
                const Run one = run_all(*m, metric, passes);
                ASSERT_GE(one.out.found, 1);
                for (int threads : {2, 7}) {
                    CLibSetthreads(threads);
                    const Run many = run_all(*m, metric, passes);
                    EXPECT_EQ(many.out.ids, one.out.ids) << metric << passes << " " << threads;
                    EXPECT_TRUE(same_bits(many.out.error, one.out.error));
                    EXPECT_EQ(many.out.found, one.out.found);
                    EXPECT_EQ(many.assigned.ids, one.assigned.ids);
                    for (int i = 0; i < 3000; ++i) {
                        // An ASSERT, so a mismatch ends the test at once and does not print up to
                        // 3000 items with 5 distances each.
                        ASSERT_TRUE(same_bits(many.assigned.nearest[i], one.assigned.nearest[i]));
                        for (int j = 0; j < 5; ++j) {
                            ASSERT_TRUE(same_bits(many.assigned.table[i][j],
                                                  one.assigned.table[i][j]));
                        }
                    }
                }
            }
        }
    }
    CLibSetthreads(1);
}

}  // namespace

namespace {

// The k-means++ sweeps pruned by the triangle inequality start every pass
// where the unpruned ones do: the same data with an extra feature of
// weight 0 (which adds +0 to every distance) holding 0, or 1e200, which
// keeps every item out of the pruning.  Items on a small lattice put many
// candidates at exactly twice an item's distance from its seed; items on
// one line make the triangle inequality tight.
TEST(KclusterStart, PrunedSeedingStartsWhereTheFullSweepsStart) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> cell(0, 3);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int rows = 1200, features = 3;
    enum class Layout { lattice, blobs, line };
    for (Layout layout : {Layout::lattice, Layout::blobs, Layout::line}) {
        std::vector<double> near, far;
        for (int i = 0; i < rows; ++i) {
            // Drawn once per item and used for all three features by the line layout, which puts
            // those items on the diagonal. It is drawn for the other layouts as well.
            const double along = noise(rng);
            for (int f = 0; f < features; ++f) {
                // The lattice has only 4 * 4 * 4 = 64 points for 1200 items, so duplicates and
                // equal distances abound. The blobs are seven groups with centres 6 apart in each
                // feature.
                const double v = layout == Layout::lattice ? cell(rng)
                                 : layout == Layout::blobs ? 6.0 * (i % 7) + noise(rng)
                                                           : along;
                near.push_back(v);
                far.push_back(v);
            }
            near.push_back(0.0);
            far.push_back(1e200);
        }
        std::vector<double> weights(features + 1, 1.0);
        // The extra feature is the last one. Near and far differ only there, so with weight 0 both
        // describe the same distances.
        weights[features] = 0.0;
        // 5 is fewer than the seven blobs and 12 is more, so seeds have to skip some groups in one
        // case and share them in the other.
        for (int k : {5, 12}) {
            for (int passes : {1, 4}) {
                lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                    Outcome got[2];
                    for (int u = 0; u < 2; ++u) {
                        RowPointerMatrix m(rows, features + 1, u == 0 ? near : far);
                        got[u].ids.assign(rows, 0);
                        AdjustOptions none = lacuna_test::no_adjustment();
                        // Reset for both variants, so that the same draws meet the same weights
                        // and any difference comes from the pruning.
                        lacuna::set_random_state(4242, 2424);
                        CLibKclusterstart(k, rows, features + 1, m.data(), m.mask(),
                                          weights.data(), 0, passes, 'a', 'e', 'p', 0, nullptr,
                                          nullptr, got[u].ids.data(), &none, &none,
                                          &got[u].error, &got[u].found);
                    }
                    SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout)
                                                    << " k " << k << " passes " << passes);
                    ASSERT_GE(got[0].found, 1);
                    // A seed chosen differently in any pass can lead to another partition, total
                    // or count, so the three outputs stand in for the starts, which the entry
                    // point does not return.
                    EXPECT_EQ(got[0].ids, got[1].ids);
                    EXPECT_TRUE(same_bits(got[0].error, got[1].error));
                    EXPECT_EQ(got[0].found, got[1].found);
                });
            }
        }
    }
}

}  // namespace
