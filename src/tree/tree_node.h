// One join of a hierarchical tree.  Items are numbered 0 .. N-1; the node at
// index k of a tree is numbered -(k + 1), and a tree of N items holds N - 1
// nodes, each referring only to items and to nodes at smaller indices.
#pragma once

#include "runtime/scratch.h"

namespace lacuna {

struct TreeNode {
    int left;         // first child: an item (>= 0) or a node number (< 0)
    int right;        // second child, numbered the same way
    double distance;  // linkage distance at which the children are joined
};

// A tree owns its nodes; an empty owner means no tree could be built.
using Tree = Scratch<TreeNode>;

// Index into the tree of a child value that is a node number (< 0).
inline int node_index(int child) { return -child - 1; }

}  // namespace lacuna
