// Small trees worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tree/build_tree.h"
#include "tree/linkage_rule.h"
#include "tree/tree_from_distances.h"

#include "tree/tree_test_support.h"

namespace {

using lacuna_test::ExportArguments;
using lacuna_test::RowPointerMatrix;
using lacuna_test::run_export;
using lacuna_test::tree_nodes;

// Compares trees with joins worked out by hand. A test first takes the nodes from the builder
// through tree_nodes, and some tests then run the export on the same matrix and check its link and
// similarity tables. A child of 0 or more is an item, while -k is the k-th join counted from 1, so
// -1 stands for node 0. The last test calls the two builders directly and compares their status
// codes.
struct Join {
    int left;
    int right;
    double distance;
};

// A size mismatch returns from this helper before the loop can index past the shorter list, but
// the calling test carries on. Distances are compared to within a few units in the last place,
// since fractions such as 17/3 may round differently by another route.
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
    // Join number from 1, then the left and right child; in these tables a child -k appears as k,
    // so node {2, -1} in second place becomes {2, 2, 1}.
    std::vector<std::array<int, 3>> links;
    // One minus the join's distance over that of the last join: for 'm', 1 - 1/7 = 6/7, 1 - 3/7 =
    // 4/7 and 1 - 7/7 = 0.
    std::vector<double> similarity;
};

// Mean distance from 7 to the items 0, 1 and 3: (7 + 6 + 4) / 3.
const double kSeventeenThirds = 17.0 / 3.0;
// The centroid of 0, 1 and 3 is (1 * 3 + 2 * 0.5) / 3 = 4/3, not the mean
// of 0.5 and 3.
const double kCentroidToSeven = std::fabs(4.0 / 3.0 - 7.0);

// The four methods join the items in the same sequence and differ in levels and child order. Item
// 3 meets {0, 1} at its farthest distance 3 for 'm', the mean (3 + 2) / 2 = 2.5 for 'a', the
// distance to centroid 0.5 for 'c', and its nearest distance 2 for 's'.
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
        // A single join is its own largest distance, so 1 - 2/2 is exactly 0.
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
        // Two rows differ by 3 in two of three columns, so the distance is (3 + 3 + 0) / 3 = 2.
        // The centroid (1.5, 1.5, 0) is also (1.5 + 1.5 + 3) / 3 = 2 from the third row, which
        // keeps the second level at 2 for 'c' too.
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
    // The successful four-item run also returns 0, so the untouched tables are what shows that no
    // tree was made.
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

// The builders say why there is no tree: a method outside their four (or
// three) is an unknown code, a single item bad input.
TEST(WorkedTrees, BuildersSayWhyThereIsNoTree) {
    using lacuna::LinkageMethod;
    using lacuna::Status;
    RowPointerMatrix four(4, 1, {0, 1, 3, 7});
    const std::vector<double> weights{1.0};
    const double row1[] = {1}, row2[] = {3, 2}, row3[] = {7, 6, 4};
    // Ragged lower triangle of the items 0, 1, 3, 7: row i holds the distances to items 0 to i -
    // 1, so row 0 has no entries and is null.
    const double* triangle[] = {nullptr, row1, row2, row3};
    struct Case {
        LinkageMethod method;
        int items;
        Status from_data;
        Status from_distances;
    };
    // The single-item rows fix the order of the checks: centroid from distances and weighted give
    // unknown_code even with one item, so the method is judged before the item count.
    const Case cases[] = {
        {LinkageMethod::single, 4, Status::ok, Status::ok},
        {LinkageMethod::complete, 4, Status::ok, Status::ok},
        {LinkageMethod::average, 1, Status::bad_input, Status::bad_input},
        {LinkageMethod::centroid, 4, Status::ok, Status::unknown_code},
        {LinkageMethod::centroid, 1, Status::bad_input, Status::unknown_code},
        {LinkageMethod::ward, 4, Status::unknown_code, Status::unknown_code},
        {LinkageMethod::weighted, 1, Status::unknown_code, Status::unknown_code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << ", "
                                        << c.items << " items");
        lacuna::Tree tree;
        EXPECT_EQ(lacuna::build_tree(c.items, 1, four.cdata(), four.cmask(), weights.data(), 0,
                                     'b', c.method, tree),
                  c.from_data);
        EXPECT_EQ(static_cast<bool>(tree), c.from_data == Status::ok);
        lacuna::Tree from_matrix;
        EXPECT_EQ(lacuna::tree_from_distances(c.items, triangle, c.method, from_matrix),
                  c.from_distances);
        EXPECT_EQ(static_cast<bool>(from_matrix), c.from_distances == Status::ok);
    }
}

}  // namespace
