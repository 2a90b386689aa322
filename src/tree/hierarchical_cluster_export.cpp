// The exported hierarchical clustering: adjust the data, optionally replace
// the weights by item weights, build the tree and hand it to the host as
// rows of (node number, first child, second child) and similarities.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "lacuna.h"
#include "numeric/weights.h"
#include "tree/build_tree.h"

namespace lacuna {
namespace {

// Only the codes themselves: 'E' measures like 'e' but is not scaled.
bool scales_distances(char metric) { return metric == 'e' || metric == 'b'; }

// Divides every node distance by the largest one (when that is not 0).  A
// value replaces the largest only when strictly greater, so NaN is skipped.
void scale_to_largest(Tree& tree) {
    double largest = 0.0;
    for (const TreeNode& node : tree) {
        if (node.distance > largest) largest = node.distance;
    }
    if (largest == 0.0) return;
    for (TreeNode& node : tree) node.distance /= largest;
}

// Raises a node's distance to a child node's when that is strictly greater;
// children stand at smaller indices and have been raised already.
void raise_to_child(TreeNode& node, int child, const Tree& tree) {
    if (child >= 0) return;
    const double child_distance = tree[node_index(child)].distance;
    if (child_distance > node.distance) node.distance = child_distance;
}

}  // namespace
}  // namespace lacuna

extern "C" LACUNA_API int CLibHierarchicalCluster(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, char method, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, int calc_weights, double cutoff,
    double exponent, int** node_links, double* node_similarity) {
    using namespace lacuna;
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        // Strict tests: a cutoff or exponent that is not a number fails them.
        if (calc_weights != 0 && (transpose == 0 || transpose == 1) &&
            cutoff > 0.0 && exponent > 0.0) {
            Scratch<double> item_weights = compute_weights(
                rows, columns, data, mask, weights, transpose, metric, cutoff,
                exponent);
            if (!item_weights) return -1;
            if (item_weights.size() > 0) {
                std::memcpy(weights, item_weights.get(),
                            item_weights.size() * sizeof(double));
            }
        }
        Tree tree = build_tree(rows, columns, data, mask, weights, transpose,
                               metric, method);
        if (!tree) return 0;
        if (scales_distances(metric)) scale_to_largest(tree);
        for (std::size_t i = 0; i < tree.size(); ++i) {
            TreeNode& node = tree[i];
            raise_to_child(node, node.left, tree);
            raise_to_child(node, node.right, tree);
            int* row = node_links[i];
            row[0] = static_cast<int>(i) + 1;
            row[1] = std::abs(node.left);
            row[2] = std::abs(node.right);
            node_similarity[i] = 1.0 - node.distance;
        }
        return 0;
    });
}
