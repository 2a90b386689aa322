// CLibTreefromdistances: single, complete or average linkage of a host's
// distance matrix, which is only read.
#include <optional>

#include "lacuna.h"

#include "interface/export_guard.h"
#include "runtime/status.h"
#include "interface/tree_tables.h"
#include "tree/linkage_rule.h"
#include "tree/tree_from_distances.h"

// Turns the method code into a linkage, then has write_built_tree build the tree and copy it to
// the host's tables on success.
extern "C" LACUNA_API int CLibTreefromdistances(int item_count,
                                                double** distances,
                                                char method, int** children,
                                                double* node_distances) {
    using namespace lacuna;
    // Refused input and lack of memory both give 0, unlike CLibLinkagetree, which returns -1 for
    // the latter.
    static constexpr StatusResults<int> results{1, 0, 0, 0};
    return guarded(0, [&] {
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        if (!linkage) return results.unknown_code;
        return write_built_tree(
            [&](Tree& tree) { return tree_from_distances(item_count, distances, *linkage, tree); },
            children, node_distances, results);
    });
}
