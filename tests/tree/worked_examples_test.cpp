// Small trees worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tree/tree_test_support.h"

namespace {

using lacuna_test::ExportArguments;
using lacuna_test::RowPointerMatrix;
using lacuna_test::run_export;
using lacuna_test::tree_nodes;

struct Join {
    int left;
    int right;
    double distance;
};

void expect_nodes(const std::vector<lacuna::TreeNode>& nodes,
                  const std::vector<Join>& expected) {
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_EQ(nodes[k].left, expected[k].left) << "node " << k;
        EXPECT_EQ(nodes[k].right, expected[k].right) << "node " << k;
        EXPECT_DOUBLE_EQ(nodes[k].distance, expected[k].distance) << "node " << k;
    }
}

// One feature holding 0, 1, 3, 7: under city-block the distance is the
// absolute difference.
struct FourItemCase {
    char method;
    std::vector<Join> nodes;
    std::vector<std::array<int, 3>> links;
    std::vector<double> similarity;
};

const double kSeventeenThirds = 17.0 / 3.0;
// The centroid of 0, 1 and 3 is (1 * 3 + 2 * 0.5) / 3 = 4/3, not the mean
// of 0.5 and 3.
const double kCentroidToSeven = std::fabs(4.0 / 3.0 - 7.0);

const FourItemCase kFourItemCases[] = {
    {'m', {{1, 0, 1}, {2, -1, 3}, {3, -2, 7}},
     {{{1, 1, 0}, {2, 2, 1}, {3, 3, 2}}}, {6.0 / 7, 4.0 / 7, 0.0}},
    {'a', {{1, 0, 1}, {2, -1, 2.5}, {3, -2, kSeventeenThirds}},
     {{{1, 1, 0}, {2, 2, 1}, {3, 3, 2}}},
     {1 - 1 / kSeventeenThirds, 1 - 2.5 / kSeventeenThirds, 0.0}},
    {'c', {{0, 1, 1}, {-1, 2, 2.5}, {-2, 3, kCentroidToSeven}},
     {{{1, 0, 1}, {2, 1, 2}, {3, 2, 3}}},
     {1 - 1 / kCentroidToSeven, 1 - 2.5 / kCentroidToSeven, 0.0}},
    {'s', {{0, 1, 1}, {-1, 2, 2}, {-2, 3, 4}},
     {{{1, 0, 1}, {2, 1, 2}, {3, 2, 3}}}, {0.75, 0.5, 0.0}},
};

TEST(WorkedTrees, FourItemsUnderEachMethod) {
    for (const FourItemCase& c : kFourItemCases) {
        SCOPED_TRACE(c.method);
        RowPointerMatrix m(4, 1, {0, 1, 3, 7});
        expect_nodes(tree_nodes(m, {1.0}, 'b', c.method), c.nodes);

        ExportArguments args;
        args.method = c.method;
        const auto run = run_export(m, {1.0}, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.links, c.links);
        ASSERT_EQ(run.similarity.size(), c.similarity.size());
        for (std::size_t i = 0; i < c.similarity.size(); ++i) {
            EXPECT_DOUBLE_EQ(run.similarity[i], c.similarity[i]) << "row " << i;
        }
    }
}

// Child order of a single join: the lower slot first for 's' and 'c', the
// higher first for 'm' and 'a'.  Under 'e' the distance 2 scales to 1.
TEST(WorkedTrees, TwoItems) {
    const struct {
        char method;
        int left;
        int right;
    } cases[] = {{'s', 0, 1}, {'m', 1, 0}, {'a', 1, 0}, {'c', 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        RowPointerMatrix m(2, 2, {0, 0, 2, 0});  // mean squared difference 2
        expect_nodes(tree_nodes(m, {1, 1}, 'e', c.method), {{c.left, c.right, 2.0}});

        ExportArguments args;
        args.metric = 'e';
        args.method = c.method;
        const auto run = run_export(m, {1, 1}, args);
        EXPECT_EQ(run.links, (std::vector<std::array<int, 3>>{{1, c.left, c.right}}));
        EXPECT_EQ(run.similarity, std::vector<double>{0.0});
    }
}

// Three items at city-block distance 2 from each other: the first entry of
// the scan wins every tie, and single linkage keeps equal levels in item
// order.
TEST(WorkedTrees, ThreeEqualDistances) {
    const struct {
        char method;
        std::vector<Join> nodes;
    } cases[] = {
        {'m', {{1, 0, 2}, {2, -1, 2}}},
        {'a', {{1, 0, 2}, {2, -1, 2}}},
        {'c', {{0, 1, 2}, {-1, 2, 2}}},
        {'s', {{0, 2, 2}, {1, -1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        RowPointerMatrix m(3, 3, {3, 0, 0, 0, 3, 0, 0, 0, 3});
        expect_nodes(tree_nodes(m, {1, 1, 1}, 'b', c.method), c.nodes);
    }
}

TEST(WorkedTrees, NoTreeForUnknownMethodOrSingleItem) {
    RowPointerMatrix four(4, 1, {0, 1, 3, 7});
    EXPECT_TRUE(tree_nodes(four, {1.0}, 'b', 'x').empty());
    ExportArguments unknown;
    unknown.method = 'x';
    const auto refused = run_export(four, {1.0}, unknown);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(tables_untouched(refused));

    for (char method : {'s', 'm', 'a', 'c'}) {
        RowPointerMatrix one(1, 2, {1, 2});
        EXPECT_TRUE(tree_nodes(one, {1, 1}, 'b', method).empty());
        ExportArguments args;
        args.method = method;
        const auto run = run_export(one, {1, 1}, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(tables_untouched(run));
    }
}

}  // namespace
