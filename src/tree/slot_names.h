// The active clusters of an agglomeration in slots 0 .. n-1, each with its
// name (its smallest item).  A join leaves the joined cluster in the slot
// of the part with the smaller name; the last slot then moves into the
// freed one, so the active clusters always fill the first slots.
#pragma once

#include "runtime/scratch.h"

namespace lacuna {

class SlotNames {
public:
    // Slot i holds item i; empty when memory ran out.
    static SlotNames identity(int item_count) {
        SlotNames names;
        names.name_ = Scratch<int>::allocate_int(item_count);
        names.slot_ = Scratch<int>::allocate_int(item_count);
        if (!names.name_ || !names.slot_) return SlotNames();
        for (int i = 0; i < item_count; ++i) names.name_[i] = names.slot_[i] = i;
        names.count_ = item_count;
        return names;
    }
    explicit operator bool() const { return slot_.ok(); }

    int count() const { return count_; }
    int name(int slot) const { return name_[slot]; }
    int slot(int name) const { return slot_[name]; }

    // After the join of slots `kept` and `absorbed`: the last slot moves
    // into `absorbed` (unless it is that slot) and one slot fewer is active.
    void remove(int absorbed) {
        const int last = count_ - 1;
        if (absorbed != last) {
            name_[absorbed] = name_[last];
            slot_[name_[absorbed]] = absorbed;
        }
        count_ = last;
    }

private:
    Scratch<int> name_;
    Scratch<int> slot_;
    int count_ = 0;
};

}  // namespace lacuna
