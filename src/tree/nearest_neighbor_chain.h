// The nearest-neighbour chain (F. Murtagh, "A survey of recent advances in
// hierarchical clustering algorithms", The Computer Journal 26, 1983;
// D. Mullner, "Modern hierarchical, agglomerative clustering algorithms",
// arXiv:1109.2378, 2011): from any cluster, follow nearest neighbours
// until two clusters are each other's nearest, and join them.  For a
// reducible linkage the joins are those of the closest-pair order, found
// in O(N^2) distance evaluations; memory beyond the clusters' is O(N).
//
// The chain starts at slot 0.  A cluster's nearest neighbour is the one at
// the smallest distance (a NaN after every number); among equal distances
// the chain's previous cluster is kept, otherwise the smallest name wins.
// The joins are handed back in the order made; sorted by height they give
// the tree (tree_of_joins).
#pragma once

#include <cstddef>

#include "runtime/scratch.h"
#include "runtime/status.h"
#include "tree/cluster_distances.h"
#include "tree/cluster_joins.h"
#include "tree/slot_names.h"

namespace lacuna {

template <ClusterDistances Clusters>
Status nearest_neighbor_chain(Clusters& clusters, SlotNames& names, ClusterJoin* joins) {
    const int item_count = names.count();
    Scratch<double> row = Scratch<double>::allocate_int(item_count);
    Scratch<int> chain = Scratch<int>::allocate_int(item_count + 1);  // names
    Scratch<unsigned char> in_chain = Scratch<unsigned char>::zeroed_int(item_count);
    if (!row || !chain || !in_chain) return Status::out_of_memory;
    int length = 0;
    for (int k = 0; k < item_count - 1; ++k) {
        int a = -1;
        int b = -1;
        double value = 0.0;
        for (;;) {
            const int slot_count = names.count();
            if (length == 0) {
                chain[length++] = names.name(0);
                in_chain[names.name(0)] = 1;
            }
            const int top = names.slot(chain[length - 1]);
            const int previous = length > 1 ? names.slot(chain[length - 2]) : -1;
            clusters.distances_from(top, 0, slot_count, row.get());
            int best = previous;
            double best_key = previous >= 0 ? ordering_key(row[previous]) : 0.0;
            for (int j = 0; j < slot_count; ++j) {
                if (j == top || j == previous) continue;
                const double key = ordering_key(row[j]);
                if (best < 0 || key < best_key ||
                    (key == best_key && best != previous && names.name(j) < names.name(best))) {
                    best = j;
                    best_key = key;
                }
            }
            // Two clusters each other's nearest; a nearest neighbour already
            // in the chain only where distances are not reducible (NaNs).
            if (best == previous || in_chain[names.name(best)]) {
                a = top;
                b = best;
                value = row[best];
                break;
            }
            chain[length++] = names.name(best);
            in_chain[names.name(best)] = 1;
        }
        const int kept = names.name(a) < names.name(b) ? a : b;
        const int absorbed = kept == a ? b : a;
        joins[k] = ClusterJoin{names.name(kept), names.name(absorbed),
                               Clusters::height(value)};
        // Drop the two from the chain: the top two, or the whole chain when
        // the join was not of the top two.
        if (length > 1 && names.slot(chain[length - 1]) == a &&
            names.slot(chain[length - 2]) == b) {
            length -= 2;
        } else {
            for (int i = 0; i < length; ++i) in_chain[chain[i]] = 0;
            length = 0;
        }
        in_chain[names.name(a)] = 0;
        in_chain[names.name(b)] = 0;
        const int slot_count = names.count();
        clusters.join(kept, absorbed, slot_count);
        if (absorbed != slot_count - 1) clusters.move(slot_count - 1, absorbed);
        names.remove(absorbed);
    }
    return Status::ok;
}

}  // namespace lacuna
