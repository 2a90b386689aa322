// CLibLinkagetreefromcondensed: a tree of a host's condensed distance
// vector under any linkage method, with its status.
#include "lacuna.h"

#include "frame/export_guard.h"
#include "frame/status.h"
#include "frame/tree_tables.h"
#include "tree/linkage_tree.h"

extern "C" LACUNA_API int CLibLinkagetreefromcondensed(int item_count, const double* distances,
                                                       char method, int** children,
                                                       double* heights) {
    using namespace lacuna;
    return guarded(-1, [&] {
        Tree tree;
        const Status status = linkage_tree_from_condensed(item_count, distances, method, tree);
        if (status == Status::ok) write_tree_tables(tree, children, heights);
        return result_for(status, StatusResults<int>{1, 0, 0, -1});
    });
}
