// CLibTreefromdistances: single, complete or average linkage of a host's
// distance matrix, which is only read.
#include "lacuna.h"

#include "frame/export_guard.h"
#include "frame/tree_tables.h"
#include "tree/tree_from_distances.h"

extern "C" LACUNA_API int CLibTreefromdistances(int item_count,
                                                double** distances,
                                                char method, int** children,
                                                double* node_distances) {
    using namespace lacuna;
    return guarded(0, [&] {
        const Tree tree = tree_from_distances(item_count, distances, method);
        if (!tree) return 0;
        write_tree_tables(tree, children, node_distances);
        return 1;
    });
}
