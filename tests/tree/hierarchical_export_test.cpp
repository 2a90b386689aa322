// The export's own steps: when weights are computed, which distances are
// scaled, the monotone pass, and values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/weights.h"
#include "tree/tree_test_support.h"

namespace {

using lacuna_test::ExportArguments;
using lacuna_test::RowPointerMatrix;
using lacuna_test::run_export;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RowPointerMatrix five_by_three() {
    return RowPointerMatrix(5, 3, {0.1, 0.4, 0.2, 0.3, 0.1, 0.9, 0.5, 0.5, 0.6,
                                   2.0, 2.2, 1.9, 2.1, 2.4, 2.0});
}

// Weights are computed only when asked, for transpose 0 or 1, and for a
// cutoff and an exponent that are both > 0.  Computed weights fill the
// first item_count entries and are then the feature weights of the tree.
TEST(HierarchicalExport, ComputesWeightsOnlyUnderItsConditions) {
    const struct {
        int calc_weights;
        int transpose;
        double cutoff;
        double exponent;
        bool computed;
    } cases[] = {
        {1, 0, 1.0, 1.0, true},   {1, 1, 1.0, 2.0, true},
        {0, 0, 1.0, 1.0, false},  {1, 2, 1.0, 1.0, false},
        {1, 0, 0.0, 1.0, false},  {1, 0, -1.0, 1.0, false},
        {1, 0, 1.0, 0.0, false},  {1, 0, 1.0, -1.0, false},
        {1, 0, kNaN, 1.0, false}, {1, 0, 1.0, kNaN, false},
    };
    const std::vector<double> host_weights{1.0, 2.0, 0.5, 7.0, 9.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "calc " << c.calc_weights << " transpose "
                                        << c.transpose << " cutoff " << c.cutoff
                                        << " exponent " << c.exponent);
        auto m = five_by_three();
        ExportArguments args{'e', 'a', c.transpose, c.calc_weights, c.cutoff, c.exponent};
        const auto run = run_export(m, host_weights, args);
        EXPECT_EQ(run.status, 0);

        std::vector<double> expected_weights = host_weights;
        if (c.computed) {
            const auto item_weights = lacuna::compute_weights(
                m.rows(), m.columns(), m.cdata(), m.cmask(), host_weights.data(),
                c.transpose, 'e', c.cutoff, c.exponent);
            ASSERT_TRUE(item_weights.ok());
            std::copy(item_weights.begin(), item_weights.end(), expected_weights.begin());
        }
        EXPECT_EQ(run.weights, expected_weights);

        // The same tree as a plain run on the buffer as it came back.
        const auto plain = run_export(m, expected_weights,
                                      ExportArguments{'e', 'a', c.transpose});
        EXPECT_EQ(run.links, plain.links);
        EXPECT_EQ(run.similarity, plain.similarity);
    }
}

// Centroid distances can shrink: items (0,0) and (2,0) join at 2, their
// centroid (1,0) meets (1,1.8) at 1.62.  The monotone pass lifts the second
// node to its child's distance.  Only the codes 'e' and 'b' are scaled:
// 'E' measures as 'e' does but keeps the distances as they are.
TEST(HierarchicalExport, MonotonePassAndScalingByMetricCode) {
    RowPointerMatrix m(3, 2, {0, 0, 2, 0, 1, 1.8});
    const auto nodes = lacuna_test::tree_nodes(m, {1, 1}, 'e', 'c');
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].distance, 2.0);
    EXPECT_LT(nodes[1].distance, nodes[0].distance);
    EXPECT_EQ(nodes[1].left, -1);

    const struct {
        char metric;
        std::vector<double> similarity;
    } cases[] = {{'e', {0.0, 0.0}}, {'E', {-1.0, -1.0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        const auto run = run_export(m, {1, 1}, ExportArguments{c.metric, 'c'});
        EXPECT_EQ(run.links, (std::vector<std::array<int, 3>>{{1, 0, 1}, {2, 1, 2}}));
        EXPECT_EQ(run.similarity, c.similarity);
    }
}

// A distance that is not a number is never the largest, never replaces a
// node's distance and is never replaced: items 0, 1 and a present NaN under
// complete linkage join (1, 0) at 1, then the NaN item at NaN.
TEST(HierarchicalExport, NotANumberNeitherScalesNorPropagates) {
    RowPointerMatrix m(3, 1, {0.0, 1.0, kNaN});
    const auto run = run_export(m, {1.0}, ExportArguments{'b', 'm'});
    EXPECT_EQ(run.links, (std::vector<std::array<int, 3>>{{1, 1, 0}, {2, 2, 1}}));
    EXPECT_EQ(run.similarity[0], 0.0);
    EXPECT_TRUE(std::isnan(run.similarity[1]));
}

// The data are adjusted in place before anything else: log2 of 1, 2, 8, 128
// gives the worked example 0, 1, 3, 7.
TEST(HierarchicalExport, AdjustsTheDataFirst) {
    RowPointerMatrix m(4, 1, {1, 2, 8, 128});
    std::vector<double> weights{1.0};
    std::vector<std::array<int, 3>> links(3);
    std::vector<int*> rows{links[0].data(), links[1].data(), links[2].data()};
    std::vector<double> similarity(3);
    AdjustOptions log_rows{1, 0, 0, 0}, none{0, 0, 0, 0};
    EXPECT_EQ(CLibHierarchicalCluster(4, 1, m.data(), m.mask(), weights.data(), 'b',
                                      'm', 0, &log_rows, &none, 0, 0.0, 0.0,
                                      rows.data(), similarity.data()),
              0);
    EXPECT_EQ(m.at(3, 0), 7.0);
    EXPECT_EQ(links, (std::vector<std::array<int, 3>>{{1, 1, 0}, {2, 2, 1}, {3, 3, 2}}));
    EXPECT_DOUBLE_EQ(similarity[1], 4.0 / 7);
}

}  // namespace
