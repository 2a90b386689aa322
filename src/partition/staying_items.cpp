/*
 * Forwards the search for the next moving item to the kernel of the lane set active at the time of
 * the call.
 */
#include "partition/staying_items.h"

#include "numeric/lane_set.h"
#include "partition/partition_kernels.h"

namespace lacuna {

int pass_staying(const int* ids, const int* nearest, const double* terms, int start,
                 int count, TotalEstimate& sums) {
    return partition_kernels(active_lane_set()).pass_staying(ids, nearest, terms, start, count,
                                                             sums);
}

}  // namespace lacuna
