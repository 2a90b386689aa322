// CLibHierarchicalTree: the tree exactly as the linkage built it, with
// signed child numbers and raw linkage distances (neither scaled nor made
// monotone).
#include "lacuna.h"
#include "numeric/measure_codes.h"

#include "frame/adjust.h"
#include "frame/export_guard.h"
#include "frame/tree_tables.h"
#include "tree/build_tree.h"

extern "C" LACUNA_API int CLibHierarchicalTree(
    int rows, int columns, double** data, int** mask, double* weights,
    char metric, char method, int transpose, AdjustOptions* row_adjust,
    AdjustOptions* column_adjust, int** children, double* distances) {
    using namespace lacuna;
    return guarded(0, [&] {
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        const Tree tree = build_tree(rows, columns, data, mask, weights,
                                     transpose, original_measure_code(metric),
                                     method);
        if (!tree) return 0;
        write_tree_tables(tree, children, distances);
        return 1;
    });
}
