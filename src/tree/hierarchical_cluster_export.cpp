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
#include "tree/similarity_distances.h"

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
        similarity_distances({tree.begin(), tree.end()}, metric);
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const TreeNode& node = tree[i];
            int* row = node_links[i];
            row[0] = static_cast<int>(i) + 1;
            row[1] = std::abs(node.left);
            row[2] = std::abs(node.right);
            node_similarity[i] = 1.0 - node.distance;
        }
        return 0;
    });
}
