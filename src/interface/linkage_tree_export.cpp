// CLibLinkagetree: a tree of the (adjusted) data under any linkage method,
// with its status.
#include <optional>

#include "lacuna.h"

#include "interface/adjust.h"
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "interface/tree_tables.h"
#include "numeric/item_view.h"
#include "numeric/measure_codes.h"
#include "tree/linkage_rule.h"
#include "tree/linkage_tree.h"

// Checks both codes, adjusts the data, and builds the tree through write_built_tree, which calls
// the lambda to fill a local tree and copies it to the host's tables. The copy is made only for
// Status::ok, so children and heights stay untouched after any other status.
extern "C" LACUNA_API int CLibLinkagetree(int rows, int columns, double** data,
                                          int** mask, double* weights, char metric,
                                          char method, int transpose,
                                          AdjustOptions* row_adjust,
                                          AdjustOptions* column_adjust, int** children,
                                          double* heights) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        // A refused code leaves the data as it was.
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        if (!is_measure_code(metric) || !linkage) return results.unknown_code;
        adjust_data(data, mask, rows, columns, row_adjust, column_adjust);
        const ItemView items(rows, columns, data, mask, transpose);
        // Rows come out in the tree's own numbering: a row holding 2 and -1 joins item 2 with the
        // node of row 0.
        return write_built_tree(
            [&](Tree& tree) { return linkage_tree(items, weights, metric, *linkage, tree); },
            children, heights, results);
    });
}
