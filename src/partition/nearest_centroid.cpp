/*
 * Passes four items' distances on to the kernel that the given lane set selects, which fills
 * found.
 */
#include "partition/nearest_centroid.h"

#include "partition/partition_kernels.h"

namespace lacuna {

void nearest_of_four(const double* const distances[4], const int own[4], int cluster_count,
                     Nearest found[4], LaneSet lanes) {
    partition_kernels(lanes).nearest_of_four(distances, own, cluster_count, found);
}

}  // namespace lacuna
