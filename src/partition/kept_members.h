// Each cluster's members in ascending item order, kept from one step of a
// k-means pass to the next by the moves between them.  Listing the members
// afresh reads every item's cluster; a settled pass moves a few items a
// step, and merging those into the lists of the clusters they left and
// joined touches only those lists.
//
// Each cluster's list lies in a region of its own with room to grow; a
// list that outgrows its region, moves out of ascending order or more
// than one step's moves make the lists lapse, and the caller lists afresh.
#pragma once

#include <cstddef>

#include "runtime/scratch.h"

namespace lacuna {

class KeptMembers {
public:
    KeptMembers() = default;
    // Room for the lists of item_count items in cluster_count clusters;
    // without it ok() is false and nothing is ever kept.
    KeptMembers(int cluster_count, int item_count);

    bool ok() const { return ok_; }
    // Whether the lists are those of the assignment as the moves left it.
    bool kept() const { return kept_; }

    // Nothing is kept (a new assignment, as at the start of a pass).
    void forget() {
        kept_ = false;
        move_count_ = 0;
    }
    // Item i has moved out of cluster `from` (its new cluster is in the
    // assignment).  The moves of a step come in ascending item order.
    void note_move(int i, int from) {
        if (!kept_) return;
        if (move_count_ > 0 && moved_item_[move_count_ - 1] >= i) {
            kept_ = false;  // a second step's moves, or out of order
            return;
        }
        moved_item_[move_count_] = i;
        moved_from_[move_count_] = from;
        move_count_ += 1;
    }

    // Lists every cluster's members of the assignment ids (0 .. K - 1 for
    // every item; sizes[j] members in cluster j).
    void list_afresh(const int* ids, const int* sizes);
    // Merges the moves noted since the lists were last brought up to date
    // into them; false (nothing kept) when a list has no room, or when the
    // lists lapsed.  sizes: the clusters' sizes now, which the lists must
    // match.
    bool bring_up_to_date(const int* ids, const int* sizes);

    const int* of(int j) const { return members_.get() + begin_[static_cast<std::size_t>(j)]; }
    int size(int j) const { return size_[static_cast<std::size_t>(j)]; }

private:
    int cluster_count_ = 0;
    int item_count_ = 0;
    std::size_t room_ = 0;        // ints in members_
    Scratch<int> members_;        // the lists, each in its region
    Scratch<std::size_t> begin_;  // where each region starts
    Scratch<int> capacity_;       // how many members each region holds
    Scratch<int> size_;           // how many it holds now
    // The moves since the lists were brought up to date, in item order.
    Scratch<int> moved_item_;
    Scratch<int> moved_from_;
    int move_count_ = 0;
    // Per cluster, its leavers then its arrivals among the moves, and
    // room for one merged list.
    Scratch<int> leaving_count_;
    Scratch<int> arriving_count_;
    Scratch<int> by_cluster_;
    Scratch<int> merged_;
    bool ok_ = false;
    bool kept_ = false;
};

}  // namespace lacuna
