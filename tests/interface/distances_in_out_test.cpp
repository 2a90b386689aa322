// Distance matrices in and out: CLibGetdistancematrix against the measure
// pair by pair, and the trees and k-medoids of CLibTreefromdistances and
// CLibKmedoidsfromdistances against the exports that start from the data.
#include <gtest/gtest.h>

#include <vector>

#include "interface/host_tree_fixtures.h"
#include "support/measure.h"

namespace {

using namespace lacuna_test;

AdjustOptions none() { return AdjustOptions{0, 0, 0, 0}; }

// The host's matrix of the data, through the export.
HostTriangle matrix_of(RowPointerMatrix& m, const std::vector<double>& weights, char metric,
                       int transpose, int* status = nullptr) {
    const int n = transpose ? m.columns() : m.rows();
    HostTriangle triangle(n);
    AdjustOptions r = none(), c = none();
    const int result = CLibGetdistancematrix(m.rows(), m.columns(), m.data(), m.mask(),
                                             const_cast<double*>(weights.data()), metric,
                                             transpose, &r, &c, triangle.rows.data());
    if (status) *status = result;
    // The row pointers aim into the heap buffers of the inner vectors. Returning the local by move
    // or elision keeps those buffers, so the pointers stay valid; a copied HostTriangle would
    // still point into its source.
    return triangle;
}

TEST(GetDistanceMatrixExport, EveryEntryIsTheMeasureOfItsPairBitForBit) {
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k', 'Z'}) {
        for (int transpose : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << metric << " t" << transpose);
            // Swapping the shape along with transpose keeps 31 items of 9 features in each pass,
            // so 31 * 30 / 2 = 465 pairs are compared every time.
            auto m = transpose ? gapped_data(9, 31, 21) : gapped_data(31, 9, 21);
            const int n = transpose ? m.columns() : m.rows();
            const int features = transpose ? m.rows() : m.columns();
            const auto weights = feature_weights(features);
            int status = 0;
            const HostTriangle t = matrix_of(m, weights, metric, transpose, &status);
            ASSERT_EQ(status, 1);
            const auto measure = lacuna_test::measure_of(metric);
            for (int i = 1; i < n; ++i) {
                for (int j = 0; j < i; ++j) {
                    // The measure reads m after the export has run, so the comparison relies on
                    // the all-zero adjustment options leaving the data as they were.
                    const double expected = measure(features, m.cdata(), m.cdata(), m.cmask(),
                                                    m.cmask(), weights.data(), i, j, transpose);
                    ASSERT_TRUE(same_bits(t.storage[i][j], expected)) << i << "," << j;
                }
            }
        }
    }
}

// Infinities and huge values give NaN and infinite distances, with the
// measure's own NaN bits.
TEST(GetDistanceMatrixExport, NonFiniteDistancesKeepTheMeasuresBits) {
    const double inf = std::numeric_limits<double>::infinity();
    // Rows 0 and 2 both hold +inf in the first column, so their difference there is NaN; rows 2
    // and 3 differ by 2e308 in the second, beyond the range of a double. The last entry is masked
    // out. NaN does not equal itself, hence the comparison by bits below.
    RowPointerMatrix m(4, 3, {inf, 1, 2, -inf, 1, 2, inf, 1e308, 3, 1, -1e308, kMissing},
                       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    const std::vector<double> weights{1, 2, 1};
    for (char metric : {'e', 'b', 'c', 'u'}) {
        const HostTriangle t = matrix_of(m, weights, metric, 0);
        const auto measure = lacuna_test::measure_of(metric);
        for (int i = 1; i < 4; ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_TRUE(same_bits(t.storage[i][j],
                                      measure(3, m.cdata(), m.cdata(), m.cmask(), m.cmask(),
                                              weights.data(), i, j, 0)))
                    << metric << " " << i << "," << j;
    }
}

TEST(GetDistanceMatrixExport, FewerThanTwoItemsWritesNothing) {
    for (int transpose : {0, 1}) {
        auto m = transpose ? gapped_data(5, 1, 2) : gapped_data(1, 5, 2);
        // Has room for two items although m has one, so that storage[1][0] exists and would show a
        // stray write. In the transposed case the single item is the one column of a 5x1 matrix.
        HostTriangle t(2);
        AdjustOptions r = none(), c = none();
        std::vector<double> weights(5, 1.0);
        EXPECT_EQ(CLibGetdistancematrix(m.rows(), m.columns(), m.data(), m.mask(),
                                        weights.data(), 'e', transpose, &r, &c, t.rows.data()),
                  0);
        EXPECT_TRUE(same_bits(t.storage[1][0], kUntouchedDistance));
    }
}

struct TreeRun {
    int status;
    TreeTables tables;
};

TreeRun tree_from_data(RowPointerMatrix& m, const std::vector<double>& weights, char metric,
                       char method, int transpose) {
    TreeRun run{0, TreeTables(transpose ? m.columns() : m.rows())};
    AdjustOptions r = none(), c = none();
    run.status = CLibHierarchicalTree(m.rows(), m.columns(), m.data(), m.mask(),
                                      const_cast<double*>(weights.data()), metric, method,
                                      transpose, &r, &c, run.tables.rows.data(),
                                      run.tables.distances.data());
    return run;
}

// n is passed on separately from the size of the triangle, so a test can ask for fewer items than
// t holds, or for a negative count; TreeTables still provides one row then.
TreeRun tree_from_matrix(HostTriangle& t, int n, char method) {
    TreeRun run{0, TreeTables(n)};
    run.status = CLibTreefromdistances(n, t.rows.data(), method, run.tables.rows.data(),
                                       run.tables.distances.data());
    return run;
}

// For a matrix from CLibGetdistancematrix the trees equal those built from
// the data, single linkage's pointer representation included; the host's
// matrix is only read.  Coarse values make ties, so tie-breaking counts.
TEST(TreeFromDistancesExport, EqualsTheTreeFromTheDataBitForBit) {
    for (char method : {'s', 'm', 'a'}) {
        for (char metric : {'e', 'b', 'c', 's', 'k'}) {
            for (double grid : {0.0, 1.0}) {
                SCOPED_TRACE(testing::Message() << method << " " << metric << " grid " << grid);
                auto m = gapped_data(27, 5, 8, grid);
                const auto weights = feature_weights(5);
                HostTriangle t = matrix_of(m, weights, metric, 0);
                // A deep copy of the values, taken before either tree is built, so that a write
                // through t.rows shows up as a difference in the last loop.
                const auto before = t.storage;
                const TreeRun from_data = tree_from_data(m, weights, metric, method, 0);
                const TreeRun from_matrix = tree_from_matrix(t, 27, method);
                ASSERT_EQ(from_data.status, 1);
                ASSERT_EQ(from_matrix.status, 1);
                EXPECT_EQ(from_matrix.tables.children, from_data.tables.children);
                // 27 items take 26 joins, so each table has 26 rows. Comparing bits catches a
                // rounding difference that a tolerance would hide.
                for (int k = 0; k < 26; ++k) {
                    EXPECT_TRUE(same_bits(from_matrix.tables.distances[k],
                                          from_data.tables.distances[k]))
                        << "node " << k;
                }
                for (int i = 1; i < 27; ++i) {
                    for (int j = 0; j < i; ++j) {
                        ASSERT_TRUE(same_bits(t.storage[i][j], before[i][j]))
                            << "matrix written at " << i << "," << j;
                    }
                }
            }
        }
    }
}

// A host's own dissimilarity: the four points 0, 1, 3, 7 on a line.
TEST(TreeFromDistancesExport, WorkedExampleOfFourPoints) {
    HostTriangle t(4);
    const double points[] = {0, 1, 3, 7};
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < i; ++j) t.storage[i][j] = points[i] - points[j];
    // Items 0 and 1 join first, at 1. Item 2 is then 3 away from that pair by 'm' (the larger of 3
    // and 2), 2.5 by 'a' (their mean) and 2 by 's' (the smaller). Item 3 comes last at 7, (7 + 6 +
    // 4) / 3 or 4. A negative child -k-1 names node k, so -1 is the first join. The rows for 's'
    // list their children in the opposite order.
    const struct {
        char method;
        std::vector<std::array<int, 2>> children;
        std::vector<double> distances;
    } cases[] = {
        {'m', {{1, 0}, {2, -1}, {3, -2}}, {1, 3, 7}},
        {'a', {{1, 0}, {2, -1}, {3, -2}}, {1, 2.5, 17.0 / 3.0}},
        {'s', {{0, 1}, {-1, 2}, {-2, 3}}, {1, 2, 4}},
    };
    // One triangle serves all three methods in turn, so the later expectations also depend on the
    // earlier calls not having changed it.
    for (const auto& c : cases) {
        const TreeRun run = tree_from_matrix(t, 4, c.method);
        ASSERT_EQ(run.status, 1);
        EXPECT_EQ(run.tables.children, c.children) << c.method;
        EXPECT_EQ(run.tables.distances, c.distances) << c.method;
    }
}

TEST(TreeFromDistancesExport, CentroidAndUnknownMethodsAndTooFewItemsAreRefused) {
    // The rows with five items vary only the method and the others only the count, so each refusal
    // has a single cause. 'S' shows that the method code is case-sensitive, since 's' is accepted.
    const struct {
        int n;
        char method;
    } cases[] = {{5, 'c'}, {5, 'x'}, {5, 'S'}, {1, 's'}, {0, 'a'}, {-3, 'm'}};
    for (const auto& c : cases) {
        HostTriangle t(5, 1.0);
        const TreeRun run = tree_from_matrix(t, c.n, c.method);
        EXPECT_EQ(run.status, 0) << c.n << " " << c.method;
        EXPECT_TRUE(run.tables.untouched());
    }
}

// The defaults are marks: error -1 and found -99 survive if the export does not write them, and a
// refusal shows as found 0. Only medoids_from_data sets status; a run from the matrix leaves it at
// 0.
struct MedoidRun {
    int status = 0;
    std::vector<int> ids, numbers;
    double error = -1.0;
    int found = -99;
};

MedoidRun medoids_from_data(RowPointerMatrix& m, const std::vector<double>& weights,
                            char metric, int clusters, int passes,
                            const std::vector<int>& start) {
    MedoidRun run;
    // ids carries the starting clusters in and the result out, so each run works on its own copy
    // of start and the caller can reuse the original.
    run.ids = start;
    run.numbers.assign(start.size(), -5);
    AdjustOptions r = none(), c = none();
    // Both runners set the same generator state right before their export, so random starts are
    // drawn from the same stream. A draw placed between this call and the export, in one runner
    // only, would let the two results diverge.
    CLibSetrandomstate(2718, 31415);
    run.status = CLibKmedoids(clusters, m.rows(), m.columns(), m.data(), m.mask(),
                              const_cast<double*>(weights.data()), 0, passes, metric,
                              run.ids.data(), run.numbers.data(), &r, &c, &run.error,
                              &run.found);
    return run;
}

MedoidRun medoids_from_matrix(HostTriangle& t, int n, int clusters, int passes,
                              const std::vector<int>& start) {
    MedoidRun run;
    run.ids = start;
    run.numbers.assign(start.size(), -5);
    CLibSetrandomstate(2718, 31415);
    CLibKmedoidsfromdistances(clusters, n, t.rows.data(), passes, run.ids.data(),
                              run.numbers.data(), &run.error, &run.found);
    return run;
}

TEST(KmedoidsFromDistancesExport, EqualsKmedoidsOnTheDataWithTheSameRandomState) {
    const int n = 40;
    std::vector<int> start(n);
    // Deals out the labels 0, 3, 2, 1 in turn, which puts ten items in each of the four clusters
    // and leaves none empty.
    for (int i = 0; i < n; ++i) start[i] = (i * 7) % 4;
    for (char metric : {'e', 'b', 'c', 's'}) {
        for (int passes : {0, 1, 7, -2}) {
            for (int clusters : {1, 4, 40}) {
                SCOPED_TRACE(testing::Message() << metric << " passes " << passes << " k "
                                                << clusters);
                auto m = gapped_data(n, 4, 13, 0.0);
                const auto weights = feature_weights(4);
                std::vector<int> begin = start;
                // The four-label start suits only k = 4. For k = 1 the labels 1 to 3 are out of
                // range, and for k = 40 it would leave 36 clusters empty; both are grounds for
                // refusal when the start is used. So k = 1 gets all zeros and k = 40 puts each
                // item in its own cluster.
                if (clusters == 1) begin.assign(n, 0);
                if (clusters == n)
                    for (int i = 0; i < n; ++i) begin[i] = i;
                HostTriangle t = matrix_of(m, weights, metric, 0);
                const MedoidRun data_run =
                    medoids_from_data(m, weights, metric, clusters, passes, begin);
                const MedoidRun matrix_run = medoids_from_matrix(t, n, clusters, passes, begin);
                ASSERT_EQ(data_run.status, 1);
                // A refusal reports 0, so this makes sure the matrix run really clustered before
                // its outputs are compared.
                EXPECT_GE(matrix_run.found, 1);
                EXPECT_EQ(matrix_run.found, data_run.found);
                EXPECT_EQ(matrix_run.ids, data_run.ids);
                EXPECT_EQ(matrix_run.numbers, data_run.numbers);
                EXPECT_TRUE(same_bits(matrix_run.error, data_run.error));
            }
        }
    }
}

// The refusals of CLibKmedoids, reported in *found with every other output
// untouched; fewer than two items is one of them.
TEST(KmedoidsFromDistancesExport, RefusalsReportZeroAndTouchNothingElse) {
    HostTriangle t(6, 1.5);
    const struct {
        int clusters, n, passes;
        std::vector<int> start;
    } cases[] = {
        {7, 6, 3, {0, 0, 0, 0, 0, 0}},   // more clusters than items
        {0, 6, 3, {0, 0, 0, 0, 0, 0}},   // no cluster
        {-1, 6, 1, {0, 0, 0, 0, 0, 0}},
        {2, 6, 0, {0, 1, 2, 0, 1, 0}},   // start outside 0 .. k-1
        {3, 6, 0, {0, 1, 1, 0, 1, 0}},   // start leaves cluster 2 empty
        {1, 1, 3, {0}},                  // one item
        {1, 0, 3, {0}},
    };
    // The last two cases ask for one item or none from a six-item triangle. Their one-element
    // start still gives ids and numbers a slot in which a stray write would show.
    for (const auto& c : cases) {
        MedoidRun run = medoids_from_matrix(t, c.n, c.clusters, c.passes, c.start);
        EXPECT_EQ(run.found, 0) << c.clusters << " " << c.n;
        EXPECT_EQ(run.ids, c.start);
        EXPECT_EQ(run.numbers, std::vector<int>(c.start.size(), -5));
        EXPECT_EQ(run.error, -1.0);
    }
}

}  // namespace
