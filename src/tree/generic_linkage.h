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

// The nearest-neighbour list of the generic algorithm: per cluster name
// its neighbour among the larger names and that distance (or a bound),
// the heap of those keys, and one row of scratch for the distances.
template <ClusterDistances Clusters>
class NeighborList {
public:
    NeighborList(Clusters& clusters, SlotNames& names)
        : clusters_(clusters), names_(names), item_count_(names.count()),
          row_(Scratch<double>::allocate_int(item_count_)),
          neighbor_(Scratch<int>::allocate_int(item_count_)),
          nearest_(Scratch<double>::allocate_int(item_count_)),
          bounded_(Scratch<unsigned char>::zeroed_int(item_count_)),
          heap_(item_count_) {}
    bool ok() const { return row_ && neighbor_ && nearest_ && bounded_ && heap_.ok(); }

    // Slot i holds item i at the start.  Each item's distances to the items
    // before it are offered to those items' rows, so every pair is measured
    // once (the later item first, the smaller name winning ties).
    // Every name starts without a neighbour, the last one too: it never has
    // one above it, but the updates after a join read its entry.
    void start() {
        for (int i = 0; i < item_count_; ++i) {
            neighbor_[i] = -1;
            nearest_[i] = 0.0;
        }
        for (int i = 1; i < item_count_; ++i) {
            clusters_.distances_from(i, 0, i, row_.get());
            for (int j = 0; j < i; ++j) {
                if (neighbor_[j] < 0 || ordering_key(row_[j]) < ordering_key(nearest_[j])) {
                    neighbor_[j] = i;
                    nearest_[j] = row_[j];
                }
            }
        }
        for (int i = 0; i + 1 < item_count_; ++i) heap_.set(i, ordering_key(nearest_[i]));
    }

    // The next join: the name at the heap's top once its entry is exact
    // (bounds reaching the top are replaced by a scan of their row), and
    // its neighbour.
    ClusterJoin closest_pair() {
        int a = heap_.top();
        while (bounded_[a]) {
            clusters_.distances_from(names_.slot(a), 0, names_.count(), row_.get());
            if (!nearest_above(a, names_.count())) heap_.remove(a);
            a = heap_.top();
        }
        return ClusterJoin{a, neighbor_[a], Clusters::height(nearest_[a])};
    }

    // Joins b into a (a < b) and brings the list up to date.
    void join(int a, int b) {
        heap_.remove(b);
        const int slot_count = names_.count();
        const int absorbed = names_.slot(b);
        clusters_.join(names_.slot(a), absorbed, slot_count);
        if (absorbed != slot_count - 1) clusters_.move(slot_count - 1, absorbed);
        names_.remove(absorbed);
        const int remaining = names_.count();
        clusters_.distances_from(names_.slot(a), 0, remaining, row_.get());
        for (int j = 0; j < remaining; ++j) offer_joined(names_.name(j), a, b, row_[j]);
        if (!nearest_above(a, remaining)) heap_.remove(a);
    }

private:
    // Name i's entry after the join of b into a, given its distance to the
    // joined cluster.
    void offer_joined(int i, int a, int b, double distance) {
        if (i > a) {
            // Rows between a and b lose their entry for b.
            if (!bounded_[i] && neighbor_[i] == b) bounded_[i] = 1;
            return;
        }
        if (i == a) return;
        const double key = ordering_key(distance);
        const double old_key = ordering_key(nearest_[i]);
        const bool lost = bounded_[i] || neighbor_[i] == a || neighbor_[i] == b;
        if (key < old_key || (!lost && key == old_key && a < neighbor_[i])) {
            neighbor_[i] = a;
            nearest_[i] = distance;
            bounded_[i] = 0;
            heap_.set(i, key);
        } else if (lost) {
            bounded_[i] = 1;
        }
    }

    // The nearest cluster of larger name than cluster `name` in the row
    // (all active slots); false when there is none.
    bool nearest_above(int name, int slot_count) {
        int best = -1;
        double best_key = 0.0;
        for (int j = 0; j < slot_count; ++j) {
            const int other = names_.name(j);
            if (other <= name) continue;
            const double key = ordering_key(row_[j]);
            if (best < 0 || key < best_key || (key == best_key && other < names_.name(best))) {
                best = j;
                best_key = key;
            }
        }
        if (best < 0) return false;
        neighbor_[name] = names_.name(best);
        nearest_[name] = row_[best];
        bounded_[name] = 0;
        heap_.set(name, best_key);
        return true;
    }

    Clusters& clusters_;
    SlotNames& names_;
    int item_count_;
    Scratch<double> row_;
    Scratch<int> neighbor_;
    Scratch<double> nearest_;  // or a bound
    Scratch<unsigned char> bounded_;
    IndexedHeap heap_;
};

template <ClusterDistances Clusters>
Status generic_linkage(Clusters& clusters, SlotNames& names, ClusterJoin* joins) {
    NeighborList<Clusters> list(clusters, names);
    if (!list.ok()) return Status::out_of_memory;
    list.start();
    const int item_count = names.count();
    for (int k = 0; k < item_count - 1; ++k) {
        joins[k] = list.closest_pair();
        list.join(joins[k].kept, joins[k].absorbed);
    }
    return Status::ok;
}

}  // namespace lacuna
