// A Lance-Williams rule in the form the stored-matrix join loop of
// agglomeration.h calls (combine, begin_join, joined, move_slot): the
// joined cluster's distance to slot j from the two parts' distances to it,
// their distance to each other and the three sizes.  The part in the
// higher slot is x, the kept part in the lower slot y.
#pragma once

#include "runtime/parallel_for.h"
#include "tree/agglomeration.h"
#include "tree/linkage_rule.h"

namespace lacuna {

template <LinkageRule Update>
class LanceWilliamsPass {
public:
    static constexpr bool lower_slot_first = false;

    // sizes: one count per slot, all 1 on entry.
    LanceWilliamsPass(double* const* distances, int* sizes)
        : distances_(distances), sizes_(sizes) {}

    void combine(int higher, int lower, int slot_count) {
        take_join(higher, lower);
        sizes_[lower] = joined_size_;
        for (int j = 0; j < slot_count; ++j) {
            if (j == higher || j == lower) continue;
            double& kept = slot_distance(distances_, lower, j);
            kept = joined(j, slot_distance(distances_, higher, j), kept);
        }
    }
    void move_slot(int from, int to) { sizes_[to] = sizes_[from]; }
    void after_compaction(int, int) {}

    // joined() reads only the sizes of slots other than the two parts, so
    // the lower slot takes the joined size at once.
    void begin_join(int higher, int lower, int, ThreadTeam&) {
        take_join(higher, lower);
        sizes_[lower] = joined_size_;
    }
    double joined(int j, double from_higher, double kept) const {
        return Update::joined(JoinTerms{from_higher, kept, between_, size_x_, size_y_,
                                        static_cast<double>(sizes_[j])});
    }
    static bool joined_in_parallel() { return true; }

private:
    void take_join(int higher, int lower) {
        between_ = distances_[higher][lower];
        size_x_ = static_cast<double>(sizes_[higher]);
        size_y_ = static_cast<double>(sizes_[lower]);
        joined_size_ = sizes_[higher] + sizes_[lower];
    }

    double* const* distances_;
    int* sizes_;
    double between_ = 0.0;
    double size_x_ = 0.0;
    double size_y_ = 0.0;
    int joined_size_ = 0;
};

}  // namespace lacuna
