// Shared helpers of the tree tests: trees as plain vectors, and calls of the
// export with host tables prefilled with sentinels.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "lacuna.h"
#include "support/row_pointer_matrix.h"
#include "tree/build_tree.h"
#include "tree/linkage_rule.h"

namespace lacuna_test {

inline constexpr int kUntouchedLink = -77;
inline constexpr double kUntouchedSimilarity = 42.0;

inline int item_count_of(const RowPointerMatrix& m, int transpose) {
    return transpose ? m.columns() : m.rows();
}

// The tree as a vector; empty when none could be built (an unknown code
// among the causes).
inline std::vector<lacuna::TreeNode> tree_nodes(const RowPointerMatrix& m,
                                                const std::vector<double>& weights,
                                                char metric, char method,
                                                int transpose = 0) {
    const auto linkage = lacuna::linkage_method_of(method);
    lacuna::Tree tree;
    if (!linkage || lacuna::build_tree(m.rows(), m.columns(), m.cdata(), m.cmask(),
                                       weights.data(), transpose, metric, *linkage,
                                       tree) != lacuna::Status::ok) {
        return {};
    }
    return std::vector<lacuna::TreeNode>(tree.begin(), tree.end());
}

struct ExportRun {
    int status = 0;
    std::vector<std::array<int, 3>> links;
    std::vector<double> similarity;
    std::vector<double> weights;  // the buffer after the call
};

struct ExportArguments {
    char metric = 'b';
    char method = 'm';
    int transpose = 0;
    int calc_weights = 0;
    double cutoff = 0.0;
    double exponent = 0.0;
};

// Calls the export with no adjustment; the tables hold at least one row so
// that "left untouched" can be seen for fewer than two items too.
inline ExportRun run_export(RowPointerMatrix& m, std::vector<double> weights,
                            const ExportArguments& a) {
    const int node_count = std::max(item_count_of(m, a.transpose) - 1, 1);
    ExportRun run;
    run.links.assign(node_count, {kUntouchedLink, kUntouchedLink, kUntouchedLink});
    run.similarity.assign(node_count, kUntouchedSimilarity);
    std::vector<int*> rows;
    for (auto& row : run.links) rows.push_back(row.data());
    AdjustOptions none{0, 0, 0, 0};
    run.status = CLibHierarchicalCluster(
        m.rows(), m.columns(), m.data(), m.mask(), weights.data(), a.metric,
        a.method, a.transpose, &none, &none, a.calc_weights, a.cutoff,
        a.exponent, rows.data(), run.similarity.data());
    run.weights = std::move(weights);
    return run;
}

inline bool tables_untouched(const ExportRun& run) {
    for (const auto& row : run.links)
        for (int v : row)
            if (v != kUntouchedLink) return false;
    for (double s : run.similarity)
        if (s != kUntouchedSimilarity) return false;
    return true;
}

}  // namespace lacuna_test
