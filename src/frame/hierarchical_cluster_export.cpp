// CLibHierarchicalCluster: the tree of the adjusted data as rows of (node
// number, first child, second child) and similarities, optionally after
// replacing the weights by item weights.
#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "frame/status.h"
#include "lacuna.h"
#include "tree/hierarchical_clustering.h"

extern "C" LACUNA_API int CLibHierarchicalCluster(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, char method, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, int calc_weights, double cutoff,
    double exponent, int** node_links, double* node_similarity) {
    using namespace lacuna;
    // -1 only for weights that could not be computed; no tree is not an
    // error this export reports.
    static constexpr StatusResults<int> results{0, 0, 0, -1};
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        return result_for(
            hierarchical_clustering(rows, columns, data, mask, weights, metric,
                                    method, transpose, calc_weights, cutoff,
                                    exponent, node_links, node_similarity),
            results);
    });
}
