// CLibHierarchicalCluster: the tree of the adjusted data as rows of (node
// number, first child, second child) and similarities, optionally after
// replacing the weights by item weights.
#include <optional>

#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "tree/hierarchical_clustering.h"
#include "tree/linkage_rule.h"

extern "C" LACUNA_API int CLibHierarchicalCluster(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, char method, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, int calc_weights, double cutoff,
    double exponent, int** node_links, double* node_similarity) {
    using namespace lacuna;
    // -1 only for weights that could not be computed; no tree is not an
    // error this export reports.
    static constexpr StatusResults<int> weight_results{0, 0, 0, -1};
    static constexpr StatusResults<int> tree_results{0, 0, 0, 0};
    return guarded(0, [&] {
        // An unknown method still has the data adjusted and the weights
        // computed, and then leaves the tables untouched.
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        const Status weighted = hierarchical_weights(rows, columns, data, mask, weights, metric,
                                                     transpose, calc_weights, cutoff, exponent);
        if (weighted != Status::ok) return result_for(weighted, weight_results);
        return result_for(hierarchical_clustering(rows, columns, data, mask, weights, metric,
                                                  linkage, transpose, node_links,
                                                  node_similarity),
                          tree_results);
    });
}
