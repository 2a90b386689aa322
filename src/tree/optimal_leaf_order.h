// Optimal leaf ordering (Z. Bar-Joseph, D. K. Gifford and T. S. Jaakkola,
// "Fast optimal leaf ordering for hierarchical clustering",
// Bioinformatics 17, 2001): of the 2^(N-1) leaf orders a tree allows by
// flipping its nodes' children, one with the smallest sum of distances
// between neighbouring leaves.
//
// M(u, w), for leaves u and w under different children of their lowest
// common node v, is the least cost of v's leaves in an order from u to w;
// it follows from the children's M over the leaves on the far sides of u
// and w, O(N^3) time and N^2 doubles in all.  The order is recovered from
// the root down; where several orders cost the same, the first leaves in
// the tree's own order are taken and the root keeps its children's order.
#pragma once

#include "runtime/status.h"
#include "tree/tree_node.h"

namespace lacuna {

// Flips children of `nodes` (item_count - 1 of them, a valid tree) in
// place; distances: ragged lower triangle over item_count items, only read.
// bad_input when the nodes do not form a tree of item_count items (then
// nothing changes), out_of_memory likewise.
Status optimal_leaf_order(int item_count, const double* const* distances, TreeNode* nodes);

// ok when `nodes` form a tree of item_count items: every child an item or
// an earlier node, each item and each node but the last a child once;
// bad_input otherwise, out_of_memory when the check found no scratch.
Status check_tree(int item_count, const TreeNode* nodes);

}  // namespace lacuna
