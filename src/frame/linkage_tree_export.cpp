// CLibLinkagetree: a tree of the data under any linkage method, with its
// status.
#include "lacuna.h"

#include "frame/export_guard.h"
#include "frame/status.h"
#include "frame/tree_tables.h"
#include "numeric/item_view.h"
#include "tree/linkage_tree.h"

// Clusters the data as the host passed it: unlike the exports that take AdjustOptions, nothing is
// logged, centred or normalised first. The tree is built in a local object and copied to children
// and heights only on ok, so other statuses leave both tables unwritten.
extern "C" LACUNA_API int CLibLinkagetree(int rows, int columns, double** data,
                                          int** mask, double* weights, char metric,
                                          char method, int transpose, int** children,
                                          double* heights) {
    using namespace lacuna;
    return guarded(-1, [&] {
        const ItemView items(rows, columns, data, mask, transpose);
        Tree tree;
        const Status status = linkage_tree(items, weights, metric, method, tree);
        if (status == Status::ok) write_tree_tables(tree, children, heights);
        return result_for(status, StatusResults<int>{1, 0, 0, -1});
    });
}
