#include "partition/kept_members.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lacuna {

KeptMembers::KeptMembers(int cluster_count, int item_count)
    : cluster_count_(cluster_count), item_count_(item_count) {
    if (cluster_count < 1 || item_count < 1) return;
    const auto k = static_cast<std::size_t>(cluster_count);
    const auto n = static_cast<std::size_t>(item_count);
    // Half as much again as there are items, and some for every cluster,
    // shared out as room to grow.
    room_ = n + n / 2 + 64 * k;
    members_ = Scratch<int>::allocate(room_);
    merged_ = Scratch<int>::allocate(room_);
    begin_ = Scratch<std::size_t>::allocate(k);
    capacity_ = Scratch<int>::allocate(k);
    size_ = Scratch<int>::allocate(k);
    moved_item_ = Scratch<int>::allocate(n);
    moved_from_ = Scratch<int>::allocate(n);
    by_cluster_ = Scratch<int>::allocate(2 * n);
    leaving_count_ = Scratch<int>::allocate(k);
    arriving_count_ = Scratch<int>::allocate(k);
    ok_ = members_ && merged_ && begin_ && capacity_ && size_ && moved_item_ && moved_from_ &&
          by_cluster_ && leaving_count_ && arriving_count_;
}

void KeptMembers::list_afresh(const int* ids, const int* sizes) {
    kept_ = false;
    move_count_ = 0;
    if (!ok_) return;
    const auto k = static_cast<std::size_t>(cluster_count_);
    // A region's capacity stays an int: at most every item plus the spare.
    const std::size_t spare =
        std::min((room_ - static_cast<std::size_t>(item_count_)) / k,
                 static_cast<std::size_t>(std::numeric_limits<int>::max() - item_count_));
    std::size_t begin = 0;
    for (std::size_t j = 0; j < k; ++j) {
        if (sizes[j] < 0) return;
        begin_[j] = begin;
        capacity_[j] = sizes[j] + static_cast<int>(spare);
        begin += static_cast<std::size_t>(capacity_[j]);
        size_[j] = 0;
    }
    if (begin > room_) return;  // the sizes count more items than there are
    for (int i = 0; i < item_count_; ++i) {
        const auto j = static_cast<unsigned>(ids[i]);
        if (j >= static_cast<unsigned>(cluster_count_) || size_[j] == capacity_[j]) return;
        members_[begin_[j] + static_cast<std::size_t>(size_[j]++)] = i;
    }
    for (std::size_t j = 0; j < k; ++j) {
        if (size_[j] != sizes[j]) return;
    }
    kept_ = true;
}

bool KeptMembers::bring_up_to_date(const int* ids, const int* sizes) {
    if (!kept_) return false;
    kept_ = false;  // until the merge below is through
    const auto k = static_cast<std::size_t>(cluster_count_);
    for (std::size_t j = 0; j < k; ++j) leaving_count_[j] = arriving_count_[j] = 0;
    for (int m = 0; m < move_count_; ++m) {
        const auto from = static_cast<unsigned>(moved_from_[m]);
        const auto to = static_cast<unsigned>(ids[moved_item_[m]]);
        const auto clusters = static_cast<unsigned>(cluster_count_);
        if (from >= clusters || to >= clusters || from == to) return false;
        leaving_count_[from] += 1;
        arriving_count_[to] += 1;
    }
    // Each cluster's leavers then its arrivals, in item order, from
    // by_cluster_ + first; the counts become where the next one goes.
    int first = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const int leaving = leaving_count_[j], arriving = arriving_count_[j];
        const int after = size_[j] - leaving + arriving;
        if (after != sizes[j] || after > capacity_[j]) return false;
        leaving_count_[j] = first;
        arriving_count_[j] = first + leaving;
        first += leaving + arriving;
    }
    for (int m = 0; m < move_count_; ++m) {
        const int i = moved_item_[m];
        by_cluster_[static_cast<std::size_t>(leaving_count_[moved_from_[m]]++)] = i;
        by_cluster_[static_cast<std::size_t>(arriving_count_[ids[i]]++)] = i;
    }
    // Now leaving_count_[j] is where cluster j's arrivals start and
    // arriving_count_[j] where the next cluster's leavers do.
    int start = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const int* const leavers = by_cluster_.get() + start;
        const int leaver_count = leaving_count_[j] - start;
        const int* const arrivals = by_cluster_.get() + leaving_count_[j];
        const int arrival_count = arriving_count_[j] - leaving_count_[j];
        start = arriving_count_[j];
        if (leaver_count == 0 && arrival_count == 0) continue;
        int* const list = members_.get() + begin_[j];
        const int old_count = size_[j];
        int* const out = merged_.get();
        // The runs of members between the moves copied whole: a step moves
        // a few of a cluster's members.
        int written = 0, kept_from = 0, leaver = 0, arrival = 0;
        const auto copy_up_to = [&](int stop) {
            const int run = stop - kept_from;
            std::memcpy(out + written, list + kept_from, static_cast<std::size_t>(run) * sizeof(int));
            written += run;
            kept_from = stop;
        };
        while (leaver < leaver_count || arrival < arrival_count) {
            const bool leaves = arrival == arrival_count ||
                                (leaver < leaver_count && leavers[leaver] < arrivals[arrival]);
            const int i = leaves ? leavers[leaver] : arrivals[arrival];
            const int at =
                static_cast<int>(std::lower_bound(list + kept_from, list + old_count, i) - list);
            copy_up_to(at);
            if (leaves) {
                if (at == old_count || list[at] != i) return false;  // not a member
                kept_from = at + 1;
                ++leaver;
            } else {
                out[written++] = i;
                ++arrival;
            }
        }
        copy_up_to(old_count);
        std::memcpy(list, out, static_cast<std::size_t>(written) * sizeof(int));
        size_[j] = written;
    }
    move_count_ = 0;
    kept_ = true;
    return true;
}

}  // namespace lacuna
