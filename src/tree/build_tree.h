// Hierarchical tree of the items of a data matrix under one linkage method.
#pragma once

#include "tree/tree_node.h"

namespace lacuna {

// method: 's' single, 'm' maximum (complete), 'a' average, 'c' centroid.
// Empty owner for fewer than two items, any other method code, or when
// memory ran out.
Tree build_tree(int rows, int columns, const double* const* data,
                const int* const* mask, const double* weights, int transpose,
                char metric, char method);

}  // namespace lacuna
