/*
 * Checks CLibGetclustercentroids on a matrix small enough to work by hand: means ('a') and medians
 * ('m') per cluster, with value 0 and mask 0 where a cluster has no present value. The tests pass
 * a matrix and a junk-filled output through centroids(), which holds the long argument list, and
 * read 1 as success and 0 as refusal. The call may rewrite the input data, as the last test shows,
 * so a matrix that has been adjusted can't serve another case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lacuna.h"
#include "partition/partition_fixtures.h"

namespace {

using lacuna_test::kMissing;
using lacuna_test::RowPointerMatrix;

// Six items of three features in clusters 0 and 1; cluster 2 is empty and
// feature 1 is missing in every member of cluster 1.
const std::vector<double> kValues = {
    1, 2, kMissing,  //
    3, kMissing, 6,  //
    5, 4, kMissing,  //
    7, 8, 9,         //
    2, kMissing, 4,  //
    9, 6, kMissing,
};
const std::vector<int> kClusters = {0, 1, 0, 0, 1, 0};
constexpr int kClusterCount = 3;

struct Expected {
    char method;
    std::vector<double> values;  // cluster by cluster
    std::vector<int> mask;
};

// Cluster 0 holds items 0, 2, 3 and 5, so its feature 0 has 1, 5, 7, 9: mean 22 / 4 = 5.5, median
// (5 + 7) / 2 = 6. Its feature 2 is present only in item 3, hence 9 for both methods.
const Expected kExpected[] = {
    {'a', {5.5, 5, 9, 2.5, 0, 5, 0, 0, 0}, {1, 1, 1, 1, 0, 1, 0, 0, 0}},
    // Even counts take the mean of the two middle values.
    {'m', {6, 5, 9, 2.5, 0, 5, 0, 0, 0}, {1, 1, 1, 1, 0, 1, 0, 0, 0}},
};

// Output matrix of the given shape, pre-filled with junk.
RowPointerMatrix output(int rows, int columns) {
    const auto size = static_cast<std::size_t>(rows) * columns;
    return RowPointerMatrix(rows, columns, std::vector<double>(size, -77.0),
                            std::vector<int>(size, 9));
}

// The cluster numbers come by value because the call takes a non-const pointer; the shared
// kClusters stays untouched.
int centroids(RowPointerMatrix& m, std::vector<int> clusters, RowPointerMatrix& out,
              int transpose, char method, AdjustOptions rows_adjust = {}) {
    AdjustOptions columns_adjust = lacuna_test::no_adjustment();
    return CLibGetclustercentroids(kClusterCount, m.rows(), m.columns(), m.data(),
                                   m.mask(), clusters.data(), out.data(),
                                   out.mask(), transpose, method,
                                   &rows_adjust, &columns_adjust);
}

TEST(ClusterCentroids, MeansAndMediansInBothOrientations) {
    for (const Expected& e : kExpected) {
        auto items_as_rows = RowPointerMatrix::with_gaps(6, 3, kValues, 1e300, 5);
        RowPointerMatrix by_rows = output(kClusterCount, 3);
        ASSERT_EQ(centroids(items_as_rows, kClusters, by_rows, 0, e.method), 1);
        EXPECT_EQ(by_rows.values(), e.values) << e.method;
        EXPECT_EQ(by_rows.mask_values(), e.mask) << e.method;

        // Items as columns: centroid j is column j of a 3 x 3 matrix.
        auto items_as_columns = items_as_rows.transposed();
        // Both 1 and 2 must select items as columns, so the flag counts as zero or nonzero.
        for (int transpose : {1, 2}) {
            RowPointerMatrix by_columns = output(3, kClusterCount);
            ASSERT_EQ(centroids(items_as_columns, kClusters, by_columns, transpose,
                                e.method), 1);
            for (int j = 0; j < kClusterCount; ++j) {
                for (int k = 0; k < 3; ++k) {
                    // Row-major on both sides with the indices swapped: for j = 0, k = 2 entry 6
                    // of the output meets entry 2 of the expected list, the 9.
                    EXPECT_EQ(by_columns.values()[k * kClusterCount + j], e.values[j * 3 + k]);
                    EXPECT_EQ(by_columns.mask_values()[k * kClusterCount + j], e.mask[j * 3 + k]);
                }
            }
        }
    }
}

TEST(ClusterCentroids, RefusesUnknownMethodsAndStrayNumbersWithoutWriting) {
    struct Case {
        char method;
        std::vector<int> clusters;
    };
    // Method letters are case-sensitive. Valid cluster numbers run from 0 to 2, so 3 and -1 lie
    // just outside either end.
    const Case cases[] = {
        {'A', kClusters}, {'M', kClusters}, {'x', kClusters},
        {'a', {0, 1, 0, 3, 1, 0}}, {'m', {0, 1, -1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        auto m = RowPointerMatrix::with_gaps(6, 3, kValues, 1e300);
        RowPointerMatrix out = output(kClusterCount, 3);
        EXPECT_EQ(centroids(m, c.clusters, out, 0, c.method), 0) << c.method;
        // The junk from output() must survive in all nine entries: a refusal has to come before
        // the first write.
        EXPECT_EQ(out.values(), std::vector<double>(9, -77.0));
        EXPECT_EQ(out.mask_values(), std::vector<int>(9, 9));
    }
}

TEST(ClusterCentroids, AdjustsTheDataBeforeLookingAtTheMethod) {
    auto m = RowPointerMatrix::with_gaps(6, 3, kValues, 1e300);
    RowPointerMatrix out = output(kClusterCount, 3);
    // The refusal of 'Q' leaves the log transform in place, so callers see changed data even when
    // 0 is returned.
    EXPECT_EQ(centroids(m, kClusters, out, 0, 'Q', AdjustOptions{1, 0, 0, 0}), 0);
    EXPECT_EQ(m.at(0, 0), 0.0);  // log2(1)
    EXPECT_NEAR(m.at(3, 2), std::log2(9.0), 1e-12);
}

}  // namespace
