// The generic algorithm for any linkage, reducible or not (D. Mullner,
// "Modern hierarchical, agglomerative clustering algorithms",
// arXiv:1109.2378, 2011, after D. Eppstein's and C. Anderberg's
// nearest-neighbour lists): every cluster keeps its nearest neighbour
// among the clusters of larger names, or a lower bound of that distance
// once a join took the neighbour away, and a heap orders the clusters by
// those values.  A bound that reaches the top is replaced by a scan of its
// row.  Memory beyond the clusters' is O(N).
//
// The joins come out in the closest-pair order: each join is of the pair
// at the smallest distance (a NaN after every number), equal distances
// going to the pair whose smaller name is least, then whose larger name is
// least.  For a linkage that is not monotone (centroid, median) a join may
// lie below an earlier one.
#pragma once

#include "runtime/scratch.h"
#include "runtime/status.h"
#include "tree/cluster_distances.h"
#include "tree/cluster_joins.h"
#include "tree/indexed_heap.h"
#include "tree/slot_names.h"

namespace lacuna {

template <ClusterDistances Clusters>
Status generic_linkage(Clusters& clusters, SlotNames& names, ClusterJoin* joins) {
    const int item_count = names.count();
    Scratch<double> row = Scratch<double>::allocate_int(item_count);
    Scratch<int> neighbor = Scratch<int>::allocate_int(item_count);
    Scratch<double> nearest = Scratch<double>::allocate_int(item_count);  // or a bound
    Scratch<unsigned char> bounded = Scratch<unsigned char>::zeroed_int(item_count);
    IndexedHeap heap(item_count);
    if (!row || !neighbor || !nearest || !bounded || !heap.ok()) {
        return Status::out_of_memory;
    }
    // The nearest cluster of larger name than cluster `name` in `row` (all
    // active slots); false when there is none.
    const auto nearest_above = [&](int name, int slot_count) {
        int best = -1;
        double best_key = 0.0;
        for (int j = 0; j < slot_count; ++j) {
            const int other = names.name(j);
            if (other <= name) continue;
            const double key = ordering_key(row[j]);
            if (best < 0 || key < best_key || (key == best_key && other < names.name(best))) {
                best = j;
                best_key = key;
            }
        }
        if (best < 0) return false;
        neighbor[name] = names.name(best);
        nearest[name] = row[best];
        bounded[name] = 0;
        heap.set(name, best_key);
        return true;
    };
    // Slot i holds item i at the start.  Each item's distances to the items
    // before it are offered to those items' rows, so every pair is measured
    // once (the later item first, the smaller name winning ties).
    // Every name starts without a neighbour, the last one too: it never has
    // one above it, but the updates after a join read its entry.
    for (int i = 0; i < item_count; ++i) {
        neighbor[i] = -1;
        nearest[i] = 0.0;
    }
    for (int i = 1; i < item_count; ++i) {
        clusters.distances_from(i, 0, i, row.get());
        for (int j = 0; j < i; ++j) {
            if (neighbor[j] < 0 || ordering_key(row[j]) < ordering_key(nearest[j])) {
                neighbor[j] = i;
                nearest[j] = row[j];
            }
        }
    }
    for (int i = 0; i + 1 < item_count; ++i) heap.set(i, ordering_key(nearest[i]));
    for (int k = 0; k < item_count - 1; ++k) {
        int a = heap.top();
        while (bounded[a]) {
            clusters.distances_from(names.slot(a), 0, names.count(), row.get());
            if (!nearest_above(a, names.count())) heap.remove(a);
            a = heap.top();
        }
        const int b = neighbor[a];
        joins[k] = ClusterJoin{a, b, Clusters::height(nearest[a])};
        heap.remove(b);
        const int slot_count = names.count();
        const int absorbed = names.slot(b);
        clusters.join(names.slot(a), absorbed, slot_count);
        if (absorbed != slot_count - 1) clusters.move(slot_count - 1, absorbed);
        names.remove(absorbed);
        const int remaining = names.count();
        const int kept = names.slot(a);
        clusters.distances_from(kept, 0, remaining, row.get());
        for (int j = 0; j < remaining; ++j) {
            const int i = names.name(j);
            if (i > a) {
                // Rows between a and b lose their entry for b.
                if (!bounded[i] && neighbor[i] == b) bounded[i] = 1;
                continue;
            }
            if (i == a) continue;
            const double key = ordering_key(row[j]);
            const double old_key = ordering_key(nearest[i]);
            const bool lost = bounded[i] || neighbor[i] == a || neighbor[i] == b;
            if (key < old_key || (!lost && key == old_key && a < neighbor[i])) {
                neighbor[i] = a;
                nearest[i] = row[j];
                bounded[i] = 0;
                heap.set(i, key);
            } else if (lost) {
                bounded[i] = 1;
            }
        }
        if (!nearest_above(a, remaining)) heap.remove(a);
    }
    return Status::ok;
}

}  // namespace lacuna
