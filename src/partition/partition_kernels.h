// The k-means kernels that exist in more than one instruction set, as one
// table per set, chosen by the caller from active_lane_set() once per call
// (numeric/instruction_set.h holds the probe and the fallback rule).  Every
// entry gives the bits of the plain kernel: the wider sets only work more
// independent elements at once.  Target attributes appear only in the
// kernel files (partition_kernels_avx2.cpp).
#pragma once

#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "partition/nearest_centroid.h"
#include "partition/step_total.h"

namespace lacuna {

// Where the sums of one piece of a centroid go: features [first, first +
// width) of the members' rows, sum[k] and count[k] the sum and the number
// of the present values at feature first + k from the items not known to
// be complete, `whole` the number of members known to be complete (which
// add at every feature).
struct PieceSums {
    double* sum;
    int* count;
    int whole;
};

struct PartitionKernels {
    // From item i on, the items whose found centroid nearest[i] is their
    // own ids[i]: their terms added to `sums` (terms null: nothing added);
    // the first item that moves, or count.
    int (*pass_staying)(const int* ids, const int* nearest, const double* terms, int i,
                        int count, TotalEstimate& sums);

    // nearest_centroid for four items at once (item u's distances at d[u],
    // its own centroid own[u]).
    void (*nearest_of_four)(const double* const d[4], const int own[4], int cluster_count,
                            Nearest found[4]);

    // The sums of the members listed (each member's values added in list
    // order) at features [first, first + width), width <= member_group.
    void (*sum_members)(const ItemView& items, const unsigned char* complete,
                        const int* member, int member_count, int first, int width,
                        PieceSums& out);
    int member_group;

    // The same for two clusters at once, width <= paired_group (null: the
    // set has no such kernel; the clusters are summed one at a time).
    void (*sum_two_members)(const ItemView& items, const unsigned char* complete,
                            const int* const member[2], const int member_count[2], int first,
                            int width, PieceSums out[2]);
    int paired_group;
};

// The kernels of the widest set these kernels have no wider than `set`.
const PartitionKernels& partition_kernels(LaneSet set);

// The plain kernels, for the wider ones to finish a tail with.
int pass_staying_plain(const int* ids, const int* nearest, const double* terms, int i,
                       int count, TotalEstimate& sums);

}  // namespace lacuna
