// CLibHierarchicalTree: the tree exactly as the linkage built it, with
// signed child numbers and raw linkage distances (neither scaled nor made
// monotone).
#include <optional>

#include "lacuna.h"
#include "numeric/measure_codes.h"

#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "interface/tree_tables.h"
#include "tree/build_tree.h"
#include "tree/linkage_rule.h"

extern "C" LACUNA_API int CLibHierarchicalTree(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, char method, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, int** children, double* distances) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, 0};
    return guarded(0, [&] {
        // The data is adjusted whatever the method.
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        if (!linkage) return results.unknown_code;
        return write_built_tree(
            [&](Tree& tree) {
                return build_tree(rows, columns, data, mask, weights, transpose,
                                  original_measure_code(metric), *linkage, tree);
            },
            children, distances, results);
    });
}
