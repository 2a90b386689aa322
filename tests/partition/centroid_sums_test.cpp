// CLibNearestcentroidsums: one k-means step over a block of items, against
// CLibNearestcentroids, CLibCentroiddistances and sums written out item by
// item.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/thread_setting.h"
#include "lacuna.h"
#include "partition/partition_fixtures.h"

namespace {

using lacuna_test::RowPointerMatrix;
using lacuna_test::same_bits;

// Tests the combined k-means step, which assigns items to centroids and returns per-cluster sums,
// counts and member totals in one call. Random matrices with gaps are paired with five fixed
// centroids, and the step helper prefills the output buffers, makes the call and brings the sums
// back to one layout. The results are compared with the separate nearest-centroid and distance
// exports and with sums added item by item. Further tests cover keeping current clusters on ties,
// transposed data, several thread counts and refused arguments. The expected weights depend on the
// same 0.5, 0.75, 1.0 pattern being used in each place that builds them.
RowPointerMatrix gapped(int rows, int columns, unsigned seed, double gaps) {
    std::mt19937 rng(seed);
    std::vector<double> values =
        lacuna_test::random_values(rng, static_cast<std::size_t>(rows) * columns);
    lacuna_test::punch_gaps(rng, values, gaps);
    return RowPointerMatrix::with_gaps(rows, columns, values);
}

// Everything one call returns, held by value so that runs can be compared after later calls.
struct Step {
    int status = 0;
    std::vector<int> ids;
    std::vector<double> distances;
    std::vector<std::vector<double>> sums;  // cluster x feature
    // Present values behind each sum; a missing value lowers this but not the cluster's member
    // total.
    std::vector<std::vector<int>> counts;
    std::vector<int> members;
};

// The export on items as rows (transpose 0) or as columns (1, the data and
// centroids given transposed); the sums come back cluster x feature.
Step step(RowPointerMatrix& m, RowPointerMatrix& centres, int k, char metric,
          const std::vector<int>* current, int transpose = 0) {
    // Items and features swap with transpose, while the matrix's own rows and columns are passed
    // to the export as they stand.
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int features = transpose == 0 ? m.columns() : m.rows();
    std::vector<double> weights(static_cast<std::size_t>(features));
    for (int f = 0; f < features; ++f) weights[f] = 0.5 + 0.25 * (f % 3);
    // The export's sum and count tables follow the data's direction: k rows of features for
    // transpose 0, one row per feature with k entries for transpose 1.
    const int outer = transpose == 0 ? k : features;
    const int inner = transpose == 0 ? features : k;
    // The -7 fill marks untouched cells, which RefusalsWriteNothing looks for after a refused
    // call.
    std::vector<std::vector<double>> sums(outer, std::vector<double>(inner, -7.0));
    std::vector<std::vector<int>> counts(outer, std::vector<int>(inner, -7));
    std::vector<double*> sum_rows;
    std::vector<int*> count_rows;
    for (int r = 0; r < outer; ++r) {
        // These pointers refer into the inner vectors, so sums and counts must not be resized
        // before the call is done.
        sum_rows.push_back(sums[r].data());
        count_rows.push_back(counts[r].data());
    }
    Step s;
    // The fills of -5, -1.0 and -3 are markers too; changing one means changing the refusal test
    // that expects it.
    s.ids.assign(static_cast<std::size_t>(items), -5);
    s.distances.assign(static_cast<std::size_t>(items), -1.0);
    s.members.assign(static_cast<std::size_t>(k), -3);
    s.status = CLibNearestcentroidsums(m.rows(), m.columns(), m.data(), m.mask(), weights.data(),
                                       transpose, metric, k, centres.data(), centres.mask(),
                                       current ? current->data() : nullptr, s.ids.data(),
                                       s.distances.data(), sum_rows.data(), count_rows.data(),
                                       s.members.data());
    s.sums.assign(k, std::vector<double>(features));
    s.counts.assign(k, std::vector<int>(features));
    for (int c = 0; c < k; ++c) {
        for (int f = 0; f < features; ++f) {
            // For transpose 1 cluster c, feature f sits at [f][c]. Swapping the indexes here lets
            // both directions be compared cell by cell.
            s.sums[c][f] = transpose == 0 ? sums[c][f] : sums[f][c];
            s.counts[c][f] = transpose == 0 ? counts[c][f] : counts[f][c];
        }
    }
    return s;
}

// What the sums must be for the ids found: for each cluster and feature,
// +0 and then its members' present values one after another.
void expect_item_order_sums(const RowPointerMatrix& m, const Step& s, int k) {
    // Items are taken as rows, so this check suits only steps run with transpose 0.
    const int features = m.columns();
    for (int c = 0; c < k; ++c) {
        int members = 0;
        for (int f = 0; f < features; ++f) {
            // Starting at +0 fixes the bits for a cluster with no present value in this feature:
            // the sum stays +0 with a count of 0.
            double sum = 0.0;
            int count = 0;
            for (int i = 0; i < m.rows(); ++i) {
                if (s.ids[i] != c || m.cmask()[i][f] == 0) continue;
                sum += m.cdata()[i][f];
                ++count;
            }
            EXPECT_TRUE(same_bits(s.sums[c][f], sum)) << c << " " << f;
            EXPECT_EQ(s.counts[c][f], count) << c << " " << f;
        }
        // Each matching id adds 1 even if the item has gaps, so members can exceed the count of
        // any single feature.
        for (int id : s.ids) members += id == c;
        EXPECT_EQ(s.members[c], members) << c;
    }
}

std::vector<std::vector<double>> distance_table(RowPointerMatrix& m, RowPointerMatrix& centres,
                                                int k, char metric) {
    std::vector<double> weights(static_cast<std::size_t>(m.columns()));
    // The same weights as in step; otherwise the table and the step's distances would not be
    // comparable.
    for (int f = 0; f < m.columns(); ++f) weights[f] = 0.5 + 0.25 * (f % 3);
    std::vector<std::vector<double>> table(m.rows(), std::vector<double>(k));
    std::vector<double*> rows;
    for (auto& row : table) rows.push_back(row.data());
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(CLibCentroiddistances(m.rows(), m.columns(), m.data(), m.mask(), weights.data(), 0,
                                    metric, k, centres.data(), centres.mask(), rows.data()),
              1);
    return table;
}

// Five centroids, the fourth a copy of the second: items near it tie.
RowPointerMatrix five_centres() {
    // Besides the equal pair at indexes 1 and 3, index 2 has a missing third value and index 4 is
    // all zeros, a centroid with neither length nor spread.
    return RowPointerMatrix::with_gaps(5, 6, {0.1, -1.0, 2.0, 0.0, 1.0, -3.0,
                                              3.0, 0.5, -0.5, 1.0, 0.0, 2.0,
                                              -1.0, 1.5, lacuna_test::kMissing, 0.5, -2.0, 0.0,
                                              3.0, 0.5, -0.5, 1.0, 0.0, 2.0,
                                              0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
}

TEST(NearestCentroidSums, NearestCentroidsAndSumsInItemOrder) {
    RowPointerMatrix m = gapped(400, 6, 31, 0.15);
    RowPointerMatrix centres = five_centres();
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'}) {
        SCOPED_TRACE(metric);
        const Step s = step(m, centres, 5, metric, nullptr);
        ASSERT_EQ(s.status, 1);
        std::vector<double> weights(6);
        for (int f = 0; f < 6; ++f) weights[f] = 0.5 + 0.25 * (f % 3);
        std::vector<int> ids(400, -5);
        std::vector<double> nearest(400, -1.0);
        // The separate export gets the same inputs but returns no sums, so a difference in ids or
        // distances comes from the combined step.
        ASSERT_EQ(CLibNearestcentroids(400, 6, m.data(), m.mask(), weights.data(), 0, metric, 5,
                                       centres.data(), centres.mask(), ids.data(),
                                       nearest.data()),
                  1);
        EXPECT_EQ(s.ids, ids);
        // Bits are compared, not values within a tolerance, so both exports must reach each
        // distance with the same rounding.
        for (int i = 0; i < 400; ++i) EXPECT_TRUE(same_bits(s.distances[i], nearest[i])) << i;
        expect_item_order_sums(m, s, 5);
    }
}

TEST(NearestCentroidSums, CurrentClustersMoveOnlyToAStrictlyNearerCentroid) {
    // Items keep their cluster unless another centroid is strictly nearer,
    // and then take the first of the nearest: with centroids 1 and 3 equal,
    // an item in 3 stays where 1 is as near, and one elsewhere goes to 1.
    RowPointerMatrix m = gapped(300, 6, 5, 0.1);
    RowPointerMatrix centres = five_centres();
    const auto table = distance_table(m, centres, 5, 'e');
    std::vector<int> current(300);
    // The ids cycle 0, 2, 4, 1, 3, so each cluster starts with 60 items wherever they lie.
    for (int i = 0; i < 300; ++i) current[i] = (i * 7) % 5;
    std::vector<int> want(300);
    for (int i = 0; i < 300; ++i) {
        // The least distance is found first, without regard to which centroid gives it, so that
        // the tie rule can be applied separately below.
        double least = table[i][0];
        for (int j = 1; j < 5; ++j) least = std::min(least, table[i][j]);
        int best = current[i];
        if (table[i][best] > least) {
            // The search from 0 finds the first centroid at the least distance. It ends because
            // least is itself one of the row's entries.
            best = 0;
            while (table[i][best] != least) ++best;
        }
        want[i] = best;
    }
    const Step s = step(m, centres, 5, 'e', &current);
    ASSERT_EQ(s.status, 1);
    EXPECT_EQ(s.ids, want);
    int kept_on_a_tie = 0;
    for (int i = 0; i < 300; ++i) {
        EXPECT_TRUE(same_bits(s.distances[i], table[i][want[i]])) << i;
        // Counts items that stay in 3 although 1 is equally near; a plain search for the first
        // minimum would have moved them to 1.
        kept_on_a_tie += current[i] == 3 && want[i] == 3 && table[i][1] == table[i][3];
    }
    EXPECT_GT(kept_on_a_tie, 0);  // the fixture holds the tie it is about
    expect_item_order_sums(m, s, 5);
    // current_ids may be cluster_ids itself.
    std::vector<int> in_place = current;
    std::vector<double> weights(6);
    for (int f = 0; f < 6; ++f) weights[f] = 0.5 + 0.25 * (f % 3);
    // The sums are one flat block here, 5 clusters of 6 features.
    std::vector<double> distances(300), sums(30);
    std::vector<int> counts(30), members(5);
    std::vector<double*> sum_rows;
    std::vector<int*> count_rows;
    for (int c = 0; c < 5; ++c) {
        // Row c starts at 6 * c, so the last cluster fills entries 24 to 29.
        sum_rows.push_back(sums.data() + 6 * c);
        count_rows.push_back(counts.data() + 6 * c);
    }
    // Input and output ids share memory, so this passes only if an item's current id is read
    // before its new one replaces it.
    ASSERT_EQ(CLibNearestcentroidsums(300, 6, m.data(), m.mask(), weights.data(), 0, 'e', 5,
                                      centres.data(), centres.mask(), in_place.data(),
                                      in_place.data(), distances.data(), sum_rows.data(),
                                      count_rows.data(), members.data()),
              1);
    EXPECT_EQ(in_place, want);
}

TEST(NearestCentroidSums, ColumnsAndThreadsGiveTheSameBits) {
    RowPointerMatrix m = gapped(3000, 6, 17, 0.05);
    RowPointerMatrix centres = five_centres();
    // Data and centroids are transposed together, since the one transpose flag covers both.
    RowPointerMatrix mt = m.transposed();
    RowPointerMatrix ct = centres.transposed();
    std::vector<int> current(3000);
    for (int i = 0; i < 3000; ++i) current[i] = i % 5;
    // The casts give both list entries the same pointer type, which the braced list needs for its
    // element type to be deduced.
    for (const std::vector<int>* given : {static_cast<const std::vector<int>*>(nullptr),
                                          static_cast<const std::vector<int>*>(&current)}) {
        for (char metric : {'e', 'c'}) {
            lacuna::set_thread_count(1);
            // One thread on items as rows is the reference for all the other runs.
            const Step want = step(m, centres, 5, metric, given);
            ASSERT_EQ(want.status, 1);
            const Step columns = step(mt, ct, 5, metric, given, 1);
            std::vector<Step> runs{columns};
            // 3000 items split evenly over 2 threads but not over 7, where 4 are left after 428
            // each.
            for (int threads : {2, 7}) {
                lacuna::set_thread_count(threads);
                runs.push_back(step(m, centres, 5, metric, given));
                runs.push_back(step(mt, ct, 5, metric, given, 1));
            }
            // The thread count is a setting that outlives the call, so it goes back to 1 before
            // the next round or test.
            lacuna::set_thread_count(1);
            for (const Step& got : runs) {
                EXPECT_EQ(got.status, 1);
                EXPECT_EQ(got.ids, want.ids);
                EXPECT_EQ(got.counts, want.counts);
                EXPECT_EQ(got.members, want.members);
                for (int i = 0; i < 3000; ++i) {
                    EXPECT_TRUE(same_bits(got.distances[i], want.distances[i]));
                }
                for (int c = 0; c < 5; ++c) {
                    for (int f = 0; f < 6; ++f) {
                        // Floating-point addition depends on order, so equal bits here mean that
                        // splitting the items among threads did not change the rounding of any
                        // sum.
                        EXPECT_TRUE(same_bits(got.sums[c][f], want.sums[c][f]));
                    }
                }
            }
        }
    }
}

TEST(NearestCentroidSums, RefusalsWriteNothing) {
    RowPointerMatrix m = gapped(10, 6, 2, 0.1);
    RowPointerMatrix centres = five_centres();
    RowPointerMatrix hollow = centres;
    // Masks out the whole third centroid, leaving nothing to measure a distance from.
    for (int f = 0; f < 6; ++f) hollow.present(2, f) = 0;
    std::vector<int> current(10, 0);
    std::vector<int> below = current, above = current;
    below[4] = -1;
    // Valid ids are 0 to 4. The bad one sits on the last item, so a call that checked ids while
    // writing results would already have changed earlier entries.
    above[9] = 5;
    // The centroids are held by pointer to non-const because step takes them by non-const
    // reference.
    struct Case {
        const char* what;
        RowPointerMatrix* centres;
        int k;
        char metric;
        const std::vector<int>* current;
    };
    const Case cases[] = {{"unknown metric", &centres, 5, 'z', nullptr},
                          {"no clusters", &centres, 0, 'e', nullptr},
                          {"a centroid with nothing present", &hollow, 5, 'e', nullptr},
                          {"a current id below 0", &centres, 5, 'e', &below},
                          {"a current id beyond k", &centres, 5, 'e', &above}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Step s = step(m, *c.centres, c.k, c.metric, c.current);
        EXPECT_EQ(s.status, 0);
        // The markers set in step must survive for each item, including those before the bad id.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(s.ids[i], -5);
            EXPECT_EQ(s.distances[i], -1.0);
        }
        // With k equal to 0 this loop does not run, and the case rests on the status and the item
        // checks above.
        for (int j = 0; j < c.k; ++j) {
            EXPECT_EQ(s.members[j], -3);
            for (int f = 0; f < 6; ++f) {
                EXPECT_EQ(s.sums[j][f], -7.0);
                EXPECT_EQ(s.counts[j][f], -7);
            }
        }
    }
}

}  // namespace
