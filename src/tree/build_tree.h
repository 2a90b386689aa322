// Hierarchical tree of the items of a data matrix under one linkage method.
#pragma once

#include "runtime/status.h"
#include "tree/linkage_rule.h"
#include "tree/tree_node.h"

namespace lacuna {

// method: single, complete, average or centroid linkage (the centroids'
// distances under the measure itself); unknown_code for the other methods
// of the table, bad_input for fewer than two items, out_of_memory when
// scratch ran out.  `tree` is set only with ok.
Status build_tree(int rows, int columns, const double* const* data,
                  const int* const* mask, const double* weights, int transpose,
                  char metric, LinkageMethod method, Tree& tree);

}  // namespace lacuna
