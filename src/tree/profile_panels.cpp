/*
 * Keeps cluster profiles packed in panels so one profile can be measured against many, and keeps
 * the packing in step as clusters join. slot_ and position_ map packed positions to slots and
 * back. Packing starts in slot order or with complete profiles first; remove() and changed() rely
 * on the second layout, so put_complete_first() must run before them. After that, single positions
 * are repacked instead of the whole set.
 */
#include "tree/profile_panels.h"

#include <algorithm>
#include <cstddef>

namespace lacuna {

ProfilePanels::ProfilePanels(MeasureKind kind, const double* weights, int feature_count,
                             const RowMatrix& profiles, bool complete_first)
    : profiles_(&profiles), feature_count_(feature_count) {
    const int slots = profiles.row_count();
    if (slots < 1) return;
    const auto n = static_cast<std::size_t>(slots);
    position_ = Scratch<int>::allocate(n);
    slot_ = Scratch<int>::allocate(n);
    values_ = Scratch<const double*>::allocate(n);
    mask_ = Scratch<const int*>::allocate(n);
    packed_out_ = Scratch<double>::allocate(n);
    if (!position_ || !slot_ || !values_ || !mask_ || !packed_out_) {
        position_ = Scratch<int>();
        return;
    }
    panels_ = PanelSweep(kind, weights, feature_count, slots);
    if (!panels_.ok()) return;
    count_ = slots;
    for (int s = 0; s < slots; ++s) slot_[s] = s;
    if (complete_first) {
        put_complete_first();
        return;
    }
    // In this layout position and slot are the same number, which distances_below() relies on.
    for (int p = 0; p < slots; ++p) take(slot_[p], p);
    panels_.pack(by_position(), slots);
}

void ProfilePanels::put_complete_first() {
    // The packed slots in slot order, then complete ones first, each part
    // in slot order.
    auto& order = position_;
    // position_ serves as sorting space here, so its map is void until the take() loop below,
    // which may start only once both passes have read order.
    for (int p = 0; p < count_; ++p) order[p] = slot_[p];
    std::sort(order.get(), order.get() + count_);
    int p = 0;
    for (int q = 0; q < count_; ++q) {
        if (complete(order[q])) slot_[p++] = order[q];
    }
    complete_count_ = p;
    for (int q = 0; q < count_; ++q) {
        if (!complete(order[q])) slot_[p++] = order[q];
    }
    for (p = 0; p < count_; ++p) take(slot_[p], p);
    panels_.pack(by_position(), count_);
    ordered_ = true;
}

void ProfilePanels::take(int s, int p) {
    slot_[p] = s;
    position_[s] = p;
    values_[p] = profiles_->values()[s];
    mask_[p] = profiles_->mask()[s];
}

bool ProfilePanels::complete(int s) const {
    const int* counts = profiles_->mask()[s];
    for (int f = 0; f < feature_count_; ++f) {
        if (counts[f] == 0) return false;
    }
    return true;
}

void ProfilePanels::place(int s, int p) {
    take(s, p);
    panels_.repack(by_position(), p);
}

void ProfilePanels::remove(int s) {
    // With 10 packed, 6 of them complete, removing position 2 moves position 5 into 2 and position
    // 9 into 5, leaving 9 packed and 5 complete.
    int p = position_[s];
    if (p < complete_count_) {
        // The last complete profile fills the gap; the gap moves to the
        // first of the others.
        const int last_complete = complete_count_ - 1;
        if (p != last_complete) place(slot_[last_complete], p);
        p = last_complete;
        --complete_count_;
    }
    const int last = count_ - 1;
    if (p != last) place(slot_[last], p);
    --count_;
}

void ProfilePanels::changed(int s) {
    const int p = position_[s];
    const bool was_complete = p < complete_count_;
    const bool now_complete = complete(s);
    if (was_complete == now_complete) {
        place(s, p);
        return;
    }
    // Exchanged with the profile at the border of the two parts, which
    // then moves the border past s.
    const int border = now_complete ? complete_count_ : complete_count_ - 1;
    // The border profile must move first, since placing s there overwrites slot_[border].
    if (border != p) place(slot_[border], p);
    place(s, border);
    complete_count_ += now_complete ? 1 : -1;
}

void ProfilePanels::moved(int from, int to) {
    if (from == to) return;
    const int p = position_[from];
    // Only the slot number changes; the packed values and row pointers at p stay as they are.
    slot_[p] = to;
    position_[to] = p;
}

void ProfilePanels::distances_below(int s, int end, double* out, LaneSet lanes) const {
    panels_.distances(by_position(), s, end, out, lanes);
}

void ProfilePanels::distances(int s, double* out, LaneSet lanes) const {
    double* const packed = packed_out_.get();
    panels_.distances(by_position(), position_[s], count_, packed, lanes);
    // Results come in packed order and are scattered back to slots, including the entry for s
    // itself.
    for (int p = 0; p < count_; ++p) out[slot_[p]] = packed[p];
}

}  // namespace lacuna
