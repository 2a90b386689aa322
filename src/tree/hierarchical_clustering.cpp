/*
 * Two separate steps share one weights array: the first may overwrite it and the second only reads
 * it, so item weights take effect only when the first runs before the second. Both map the metric
 * code before computing, but the final scaling gets the raw code.
 */
#include "tree/hierarchical_clustering.h"

#include <cstddef>
#include <cstdlib>

#include "numeric/measure_codes.h"
#include "numeric/weights.h"
#include "tree/build_tree.h"
#include "tree/similarity_distances.h"

namespace lacuna {

Status hierarchical_weights(int rows, int columns, const double* const* data,
                            const int* const* mask, double* weights, char metric,
                            int transpose, int calc_weights, double cutoff,
                            double exponent) {
    // Written as !(x > 0.0) because x <= 0.0 is false for a NaN and would let it through.
    if (calc_weights == 0 || (transpose != 0 && transpose != 1) || !(cutoff > 0.0) ||
        !(exponent > 0.0)) {
        return Status::ok;
    }
    return replace_by_item_weights(rows, columns, data, mask, weights, transpose,
                                   original_measure_code(metric), cutoff, exponent);
}

Status hierarchical_clustering(int rows, int columns, const double* const* data,
                               const int* const* mask, const double* weights,
                               char metric, std::optional<LinkageMethod> method,
                               int transpose, int* const* node_links,
                               double* node_similarity) {
    if (!method) return Status::unknown_code;
    // The measure as the ten exports read the code; the scaling of the
    // similarities below reads the code itself.
    Tree tree;
    const Status built = build_tree(rows, columns, data, mask, weights, transpose,
                                    original_measure_code(metric), *method, tree);
    // Leaving here, before the loop, keeps both output tables unwritten on failure.
    if (built != Status::ok) return built;
    // Changes the node distances in place, so it has to precede the loop that reads them.
    similarity_distances({tree.begin(), tree.end()}, metric);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const TreeNode& node = tree[i];
        int* row = node_links[i];
        row[0] = static_cast<int>(i) + 1;
        // tree_of_joins numbers joined nodes -1, -2, ...; child -3 is written as 3, the number in
        // row[0] at i = 2.
        row[1] = std::abs(node.left);
        row[2] = std::abs(node.right);
        node_similarity[i] = 1.0 - node.distance;
    }
    return Status::ok;
}

}  // namespace lacuna
