// The join loop shared by the linkages that work on a distance matrix: the
// stored-matrix form of agglomerative clustering, whose rules for the
// distances of a joined cluster are cases of the Lance-Williams update
// (G. N. Lance and W. T. Williams, "A general theory of classificatory
// sorting strategies", The Computer Journal 9, 1967).
//
// Active clusters live in slots 0 .. n-1; the distance between slots a > b
// is distances[a][b].  Each join takes the closest pair (higher slot q,
// lower slot p), lets the linkage rule describe the joined cluster in slot
// p, refills slot q from the last slot and numbers the new cluster
// -(k + 1) at join k.
#pragma once

#include <cstddef>

#include "frame/scratch.h"
#include "tree/closest_pair.h"
#include "tree/tree_node.h"

namespace lacuna {

// Moves the distances of slot `last` into slot `target` (target <= last).
void move_last_slot_distances(double* const* distances, int target, int last);

// The entry of two different slots, in either order.
inline double& slot_distance(double* const* distances, int a, int b) {
    return a > b ? distances[a][b] : distances[b][a];
}

// A linkage rule provides:
//   static constexpr bool lower_slot_first: child order of its nodes;
//   combine(higher, lower, slot_count): make slot `lower` (its distances
//       and per-slot data) describe the joined cluster, before compaction;
//   move_slot(from, to): carry per-slot data along with the compaction;
//   after_compaction(lower, slot_count): called with the remaining count.
template <class Rule>
Tree agglomerate(int item_count, double* const* distances, Rule& rule,
                 PairSearch search) {
    if (item_count < 2) return Tree();
    Scratch<int> cluster_numbers = Scratch<int>::allocate_int(item_count);
    if (!cluster_numbers) return Tree();
    Tree tree = Tree::allocate(static_cast<std::size_t>(item_count) - 1);
    if (!tree) return Tree();
    for (int i = 0; i < item_count; ++i) cluster_numbers[i] = i;
    // Without memory for the cache the full scan finds the same pairs.
    RowMinima minima;
    if (search == PairSearch::row_minima) minima = RowMinima::build(item_count, distances);

    for (int k = 0; k < item_count - 1; ++k) {
        const int slot_count = item_count - k;
        const SlotPair pair = minima ? minima.closest(slot_count)
                                     : find_closest_pair(slot_count, distances);
        TreeNode& node = tree[k];
        node.distance = pair.distance;
        const int higher_cluster = cluster_numbers[pair.higher];
        const int lower_cluster = cluster_numbers[pair.lower];
        node.left = Rule::lower_slot_first ? lower_cluster : higher_cluster;
        node.right = Rule::lower_slot_first ? higher_cluster : lower_cluster;

        rule.combine(pair.higher, pair.lower, slot_count);
        const int last = slot_count - 1;
        move_last_slot_distances(distances, pair.higher, last);
        cluster_numbers[pair.higher] = cluster_numbers[last];
        rule.move_slot(last, pair.higher);
        cluster_numbers[pair.lower] = -(k + 1);
        rule.after_compaction(pair.lower, slot_count - 1);
        if (minima) minima.after_join(pair.higher, pair.lower, slot_count - 1);
    }
    return tree;
}

}  // namespace lacuna
