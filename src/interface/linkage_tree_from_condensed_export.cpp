// CLibLinkagetreefromcondensed: a tree of a host's condensed distance
// vector under any linkage method, with its status.
#include <optional>

#include "lacuna.h"

#include "interface/export_guard.h"
#include "runtime/status.h"
#include "interface/tree_tables.h"
#include "tree/linkage_rule.h"
#include "tree/linkage_tree.h"

extern "C" LACUNA_API int CLibLinkagetreefromcondensed(int item_count, const double* distances,
                                                       char method, int** children,
                                                       double* heights) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        if (!linkage) return results.unknown_code;
        return write_built_tree(
            [&](Tree& tree) {
                return linkage_tree_from_condensed(item_count, distances, *linkage, tree);
            },
            children, heights, results);
    });
}
