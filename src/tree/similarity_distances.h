// The distances behind the similarities that the hierarchical export hands
// out: optionally scaled to the largest, then raised so that no node lies
// below a node of its subtree.
#pragma once

#include <span>

#include "tree/tree_node.h"

namespace lacuna {

// For the metric codes 'e' and 'b' themselves (not other codes that fall
// back to Euclidean), divides every distance by the largest, when that is
// not 0.  Then raises each node's distance to its child nodes' when one is
// strictly greater (so NaN never raises one), from the first node on:
// children stand at smaller indices and have been raised already.
void similarity_distances(std::span<TreeNode> nodes, char metric);

}  // namespace lacuna
