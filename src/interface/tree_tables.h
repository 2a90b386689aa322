// A tree as the host receives it from the exports that hand out the tree as
// built: one row of (left, right) per node, in the tree's own numbering
// (items 0 .. N-1, the node at index k is -(k + 1)), and the distances.
#pragma once

#include <cstddef>

#include "runtime/status.h"
#include "tree/tree_node.h"

namespace lacuna {

// children: tree.size() row pointers to rows of 2 ints; distances:
// tree.size() doubles.
inline void write_tree_tables(const Tree& tree, int* const* children,
                              double* distances) {
    for (std::size_t k = 0; k < tree.size(); ++k) {
        children[k][0] = tree[k].left;
        children[k][1] = tree[k].right;
        distances[k] = tree[k].distance;
    }
}

// The export's result for the status of build(tree), with the tree
// written to the tables when it was built.
template <class Build>
int write_built_tree(Build&& build, int* const* children, double* distances,
                     const StatusResults<int>& results) {
    Tree tree;
    const Status status = build(tree);
    if (status == Status::ok) write_tree_tables(tree, children, distances);
    return result_for(status, results);
}

}  // namespace lacuna
