/*
 * Compares two routines for cluster medians, one working from member lists and one scanning all
 * items for each cluster, on random matrices in both orientations. medians() runs either routine
 * into a junk-filled matrix and flattens the result to bit patterns and flags, so the two outcomes
 * can be compared exactly. No expected medians are worked out here: the scanning routine is the
 * yardstick.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/row_pointer_matrix.h"
#include "partition/cluster_centroids.h"
#include "numeric/row_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

// Values are kept as bits because a comparison of doubles would take 0.0 and -0.0 as equal and
// would fail on identical NaNs.
struct Centroids {
    std::vector<std::uint64_t> value_bits;
    std::vector<int> flags;
};

template <class Routine>
Centroids medians(Routine routine, const RowPointerMatrix& m, const std::vector<int>& ids,
                  int clusters, int transpose) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int features = transpose == 0 ? m.columns() : m.rows();
    const int shape_rows = transpose == 0 ? clusters : features;
    const int shape_columns = transpose == 0 ? features : clusters;
    const lacuna::RowMatrix c = lacuna::RowMatrix::rectangle(shape_rows, shape_columns, true);
    // An EXPECT, since the ASSERT macros return without a value and can't be used in a function
    // that returns one.
    EXPECT_TRUE(static_cast<bool>(c));
    for (int r = 0; r < shape_rows; ++r) {
        for (int k = 0; k < shape_columns; ++k) {
            c.values()[r][k] = -5.5;  // every entry must be written
            c.mask()[r][k] = 9;
        }
    }
    // A cluster can hold at most every item, so one slot per item is enough for the values of any
    // single feature.
    std::vector<double> scratch(items);
    // The routine is called through a template parameter, where default arguments are not
    // available, so the last argument is written out.
    routine(clusters, m.rows(), m.columns(), m.cdata(), m.cmask(), ids.data(), c.values(),
            c.mask(), transpose, scratch.data(), nullptr);
    Centroids out;
    for (int r = 0; r < shape_rows; ++r) {
        for (int k = 0; k < shape_columns; ++k) {
            out.value_bits.push_back(std::bit_cast<std::uint64_t>(c.values()[r][k]));
            out.flags.push_back(c.mask()[r][k]);
        }
    }
    return out;
}

TEST(ClusterMedians, MemberListsGiveTheMediansOfTheFullScan) {
    std::mt19937 rng(4242);
    const double odd[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 2.0};
    for (int trial = 0; trial < 20; ++trial) {
        // Sizes from 1 to 25 include matrices with a single item or a single feature.
        const int rows = 1 + static_cast<int>(rng() % 25);
        const int columns = 1 + static_cast<int>(rng() % 25);
        std::vector<double> values = lacuna_test::random_values(
            rng, static_cast<std::size_t>(rows) * columns, trial % 2 ? 0.5 : 0.0);
        std::vector<int> present(values.size());
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (rng() % 10 == 0) values[v] = odd[rng() % 5];
            // About one entry in five is missing, chosen independently of the odd values, so an
            // infinity or NaN can also sit in a masked entry.
            present[v] = rng() % 5 == 0 ? 0 : 1;
        }
        const RowPointerMatrix m(rows, columns, values, present);
        for (int transpose : {0, 1}) {
            const int items = transpose == 0 ? rows : columns;
            const int clusters = 1 + static_cast<int>(rng() % 6);
            std::vector<int> ids(items);
            // Some clusters empty; a few numbers outside the range belong
            // to no cluster.
            for (int& id : ids) id = static_cast<int>(rng() % (clusters + 1)) - (rng() % 9 == 0);
            SCOPED_TRACE(testing::Message() << "trial " << trial << " transpose " << transpose);
            const Centroids listed =
                medians(lacuna::cluster_medians, m, ids, clusters, transpose);
            const Centroids scanned =
                medians(lacuna::cluster_medians_by_scanning, m, ids, clusters, transpose);
            EXPECT_EQ(listed.value_bits, scanned.value_bits);
            EXPECT_EQ(listed.flags, scanned.flags);
        }
    }
}

}  // namespace
