// Hierarchical tree of a distance matrix that someone else computed.
#pragma once

#include "runtime/status.h"
#include "tree/linkage_rule.h"
#include "tree/tree_node.h"

namespace lacuna {

// distances: ragged lower triangle over item_count items (row i holds i
// doubles, row 0 unused), only read.  method: single, complete or average
// linkage; the tree is the one build_tree gives for data whose distance
// matrix this is.  unknown_code for the other methods (centroid linkage
// needs the data), bad_input for fewer than two items, out_of_memory when
// scratch ran out.  `tree` is set only with ok.
Status tree_from_distances(int item_count, const double* const* distances,
                           LinkageMethod method, Tree& tree);

}  // namespace lacuna
