// CLibHierarchicalTree: the tree as the linkage built it, against
// CLibHierarchicalCluster on the same input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "interface/adjust.h"
#include "interface/host_tree_fixtures.h"
#include "numeric/measure_codes.h"
#include "tree/similarity_distances.h"
#include "tree/tree_test_support.h"

namespace {

using namespace lacuna_test;

struct Input {
    char metric;
    char method;
    int transpose;
};

// Weights and options are taken by value so that the export gets the non-const pointers it wants
// while the caller's originals stay out of reach. The tables are the return value, so the export's
// result goes out through status.
TreeTables run_tree(RowPointerMatrix& m, std::vector<double> weights, const Input& in,
                    int& status, AdjustOptions row = {0, 0, 0, 0},
                    AdjustOptions column = {0, 0, 0, 0}) {
    TreeTables t(item_count_of(m, in.transpose));
    status = CLibHierarchicalTree(m.rows(), m.columns(), m.data(), m.mask(), weights.data(),
                                  in.metric, in.method, in.transpose, &row, &column,
                                  t.rows.data(), t.distances.data());
    return t;
}

// Each item and each node but the root is a child exactly once, and a node
// refers only to earlier nodes.
void expect_well_formed(const TreeTables& t, int item_count) {
    // Joining n items takes n-1 nodes with 2(n-1) child slots, filled by n items and the n-2 nodes
    // below the root. For 23 items that is 44 slots: 23 items and 21 nodes.
    const int nodes = item_count - 1;
    std::vector<int> item_uses(item_count, 0), node_uses(nodes, 0);
    for (int k = 0; k < nodes; ++k) {
        for (int child : t.children[k]) {
            if (child >= 0) {
                // Checked before child is used as an index. A failed ASSERT leaves only this
                // helper; the calling test goes on.
                ASSERT_LT(child, item_count);
                item_uses[child] += 1;
            } else {
                // Child -1 is node 0 and -2 is node 1. Since index must be below k, node 0 can
                // join only items.
                const int index = -child - 1;
                ASSERT_LT(index, k) << "node " << k << " refers to a later node";
                node_uses[index] += 1;
            }
        }
    }
    for (int uses : item_uses) EXPECT_EQ(uses, 1);
    for (int k = 0; k < nodes - 1; ++k) EXPECT_EQ(node_uses[k], 1) << "node " << k;
    EXPECT_EQ(node_uses[nodes - 1], 0) << "the root is nobody's child";
}

TEST(HierarchicalTreeExport, AgreesWithTheClusterExportForEveryMethod) {
    for (char method : {'s', 'm', 'a', 'c'}) {
        for (char metric : {'e', 'b', 'c', 'u', 's', 'k', 'E'}) {
            for (int transpose : {0, 1}) {
                SCOPED_TRACE(testing::Message() << method << " " << metric << " t"
                                                << transpose);
                const Input in{metric, method, transpose};
                // Each export gets its own matrix, because an export may adjust its data in place;
                // the equal seed makes the two identical.
                auto tree_data = transpose ? gapped_data(6, 23, 11) : gapped_data(23, 6, 11);
                auto cluster_data = transpose ? gapped_data(6, 23, 11) : gapped_data(23, 6, 11);
                const int n = item_count_of(tree_data, transpose);
                const auto weights = feature_weights(transpose ? 23 : 6);
                // Neither export returns -5 on success: this one reports 1 and the cluster export
                // 0, so the two checks below expect different values.
                int status = -5;
                const TreeTables t = run_tree(tree_data, weights, in, status);
                ASSERT_EQ(status, 1);
                const auto links = run_export(cluster_data, weights,
                                              ExportArguments{metric, method, transpose});
                ASSERT_EQ(links.status, 0);
                expect_well_formed(t, n);

                // The raw tree is build_tree's, bit for bit, with the measure
                // the ten and the 1.1 exports read the code as.
                const auto built = tree_nodes(tree_data, weights,
                                              lacuna::original_measure_code(metric), method,
                                              transpose);
                ASSERT_EQ(built.size(), static_cast<std::size_t>(n - 1));
                std::vector<lacuna::TreeNode> nodes;
                for (int k = 0; k < n - 1; ++k) {
                    EXPECT_EQ(t.children[k][0], built[k].left);
                    EXPECT_EQ(t.children[k][1], built[k].right);
                    EXPECT_TRUE(same_bits(t.distances[k], built[k].distance));
                    // A row of the cluster export holds the node number counted from 1 and the
                    // children without their sign. Children {-1, 2} of node 1 become 2, 1, 2, so
                    // there node 0 and item 1 look the same.
                    EXPECT_EQ(links.links[k][0], k + 1);
                    EXPECT_EQ(links.links[k][1], std::abs(t.children[k][0]));
                    EXPECT_EQ(links.links[k][2], std::abs(t.children[k][1]));
                    nodes.push_back({t.children[k][0], t.children[k][1], t.distances[k]});
                }
                // Scaling and monotone pass on the raw distances give the
                // similarities.
                lacuna::similarity_distances(nodes, metric);
                for (int k = 0; k < n - 1; ++k) {
                    EXPECT_TRUE(same_bits(links.similarity[k], 1.0 - nodes[k].distance))
                        << "node " << k;
                }
            }
        }
    }
}

// The adjustment runs first, as in the cluster export.
TEST(HierarchicalTreeExport, AdjustsTheDataFirst) {
    const AdjustOptions rows{0, 1, 0, 1}, columns{0, 0, 1, 0};
    auto tree_data = gapped_data(12, 5, 3);
    auto reference = gapped_data(12, 5, 3);
    const auto weights = feature_weights(5);
    int status = 0;
    const TreeTables t = run_tree(tree_data, weights, {'c', 'a', 0}, status, rows, columns);
    ASSERT_EQ(status, 1);
    lacuna::adjust_data(reference.data(), reference.mask(), reference.rows(),
                        reference.columns(), &rows, &columns);
    // Values behind the gaps are NaN, which would fail an ordinary comparison even when both
    // matrices agree, so the bits are compared.
    EXPECT_EQ(tree_data.value_bits(), reference.value_bits());
    EXPECT_EQ(tree_data.mask_values(), reference.mask_values());
    // The reference has been adjusted already, so this call keeps the default options; passing
    // rows and columns again would adjust it twice.
    const TreeTables on_adjusted = run_tree(reference, weights, {'c', 'a', 0}, status);
    EXPECT_EQ(t.children, on_adjusted.children);
    EXPECT_EQ(t.distances, on_adjusted.distances);
}

// Centroid distances are handed out as they are: the second join of (0,0),
// (2,0), (1,1.8) lies below the first.
TEST(HierarchicalTreeExport, CentroidInversionShows) {
    // With unit weights the distance is the mean squared difference. Items 0 and 1 are 4 / 2 = 2
    // apart, and each is (1 + 3.24) / 2 = 2.12 from item 2, so they join first. Their centroid
    // (1,0) is only 3.24 / 2 = 1.62 from item 2.
    RowPointerMatrix m(3, 2, {0, 0, 2, 0, 1, 1.8});
    int status = 0;
    const TreeTables t = run_tree(m, {1, 1}, {'e', 'c', 0}, status);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(t.children[0], (std::array<int, 2>{0, 1}));
    EXPECT_EQ(t.children[1], (std::array<int, 2>{-1, 2}));
    EXPECT_EQ(t.distances[0], 4.0 / 2.0);
    EXPECT_LT(t.distances[1], t.distances[0]);
}

TEST(HierarchicalTreeExport, RefusalsLeaveTheTablesUntouched) {
    // The first three cases have fewer than two items but a valid method; the others have enough
    // items and an unknown method. 'C' is refused although 'c' is accepted.
    const struct {
        int rows, columns, transpose;
        char method;
    } cases[] = {{1, 4, 0, 'a'}, {4, 1, 1, 's'}, {0, 3, 0, 'm'},
                 {6, 3, 0, 'x'}, {6, 3, 0, 'C'}, {6, 3, 1, '\0'}};
    for (const auto& c : cases) {
        auto m = gapped_data(c.rows, c.columns, 5);
        int status = -5;
        // rows + columns weights are enough whichever dimension holds the features.
        const TreeTables t =
            run_tree(m, feature_weights(c.rows + c.columns), {'e', c.method, c.transpose}, status);
        EXPECT_EQ(status, 0) << c.rows << "x" << c.columns << " " << c.method;
        EXPECT_TRUE(t.untouched());
    }
}

}  // namespace
