// The joins an agglomeration made, before they become a tree.
//
// Clusters are named by their smallest item (a joined cluster keeps the
// smaller of its parts' names), so a join is recorded by the two names it
// met and its value, whatever order the algorithm found them in.
#pragma once

#include "runtime/scratch.h"
#include "tree/tree_node.h"

namespace lacuna {

struct ClusterJoin {
    int kept;     // the smaller name: the joined cluster's
    int absorbed; // the larger name, no longer in use after the join
    double height;
};

// The order in which a linkage compares distances: a NaN after every
// number, so that it is taken only when nothing else is left.
inline double ordering_key(double value) {
    return value == value ? value : __builtin_inf();
}

// The tree of `joins` (item_count - 1 of them, each naming clusters alive
// at its point): node k is the k-th join (left the kept cluster, right the
// absorbed one) in the given order, or, when `by_height`, in ascending
// order of height with equal heights in the given order (the order of a
// monotone linkage; a join below one of its parts by rounding stays after
// it).  The given order must make each part before the join that uses
// it.  Empty when memory ran out.
Tree tree_of_joins(int item_count, ClusterJoin* joins, bool by_height);

}  // namespace lacuna
