// The body of the tree exports that start from a host's distances (a
// condensed vector, a ragged lower triangle): the method code read, the
// tree built and written to the host's tables, the status returned.
#pragma once

#include <optional>

#include "interface/export_guard.h"
#include "interface/tree_tables.h"
#include "runtime/status.h"
#include "tree/linkage_rule.h"
#include "tree/tree_node.h"

namespace lacuna {

// build(method, tree) builds the tree and returns its status; an unknown
// method code is refused before anything is read.
template <class Build>
int tree_of_host_distances(char method, int* const* children, double* heights,
                           Build&& build) {
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        const std::optional<LinkageMethod> linkage = linkage_method_of(method);
        if (!linkage) return results.unknown_code;
        return write_built_tree([&](Tree& tree) { return build(*linkage, tree); }, children,
                                heights, results);
    });
}

}  // namespace lacuna
