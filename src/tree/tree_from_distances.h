// Hierarchical tree of a distance matrix that someone else computed.
#pragma once

#include "tree/tree_node.h"

namespace lacuna {

// distances: ragged lower triangle over item_count items (row i holds i
// doubles, row 0 unused), only read.  method: 's' single, 'm' maximum
// (complete), 'a' average linkage; the tree is the one build_tree gives for
// data whose distance matrix this is.  Empty owner for fewer than two
// items, any other method code (centroid linkage needs the data), or when
// memory ran out.
Tree tree_from_distances(int item_count, const double* const* distances,
                         char method);

}  // namespace lacuna
