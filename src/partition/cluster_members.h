// Each cluster's members in ascending item order, listed once (a counting
// sort by cluster id), so that work on a cluster visits its members alone,
// in the order a scan over all items would find them.  Ids outside
// 0 .. cluster_count - 1 belong to no cluster.  The lists only save time:
// without their memory ok() is false and the caller scans instead.
#pragma once

#include <cstddef>

#include "runtime/scratch.h"

namespace lacuna {

class ClusterMembers {
public:
    ClusterMembers(int cluster_count, int item_count, const int* cluster_ids)
        : members_(Scratch<int>::allocate_int(item_count)),
          first_(cluster_count < 0
                     ? Scratch<int>()
                     : Scratch<int>::zeroed(static_cast<std::size_t>(cluster_count) + 1)) {
        auto next = Scratch<int>::allocate_int(cluster_count);
        if (!members_ || !first_ || !next) return;
        const auto in_range = [cluster_count](int id) {
            return id >= 0 && id < cluster_count;
        };
        for (int i = 0; i < item_count; ++i) {
            if (in_range(cluster_ids[i])) first_[cluster_ids[i] + 1] += 1;
        }
        for (int j = 0; j < cluster_count; ++j) first_[j + 1] += first_[j];
        for (int j = 0; j < cluster_count; ++j) next[j] = first_[j];
        for (int i = 0; i < item_count; ++i) {
            if (in_range(cluster_ids[i])) members_[next[cluster_ids[i]]++] = i;
        }
        ok_ = true;
    }

    bool ok() const { return ok_; }
    // The members of cluster j, size(j) of them.
    const int* of(int j) const { return members_.get() + first_[j]; }
    int size(int j) const { return first_[j + 1] - first_[j]; }

private:
    Scratch<int> members_;
    Scratch<int> first_;
    bool ok_ = false;
};

}  // namespace lacuna
