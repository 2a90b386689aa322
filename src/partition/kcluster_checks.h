// The arguments of a k-means or k-medians call with a chosen start, read
// and checked before anything is written: the codes of the measure and the
// start ('a' random assignment, 'p' greedy k-means++, 'c' the host's
// centroids), the sizes, a given start.
#pragma once

#include "runtime/status.h"
#include "numeric/item_view.h"
#include "partition/kcluster.h"

namespace lacuna {

struct KclusterRequest {
    int cluster_count = 0;
    ItemView items{0, 0, nullptr, nullptr, 0};
    int passes = 0;
    CentroidRule rule = CentroidRule::mean;
    char metric = 'e';
    KclusterStart start;
    bool single_moves = false;
};

// bad_input for an unknown measure or start code, cluster_count < 1, fewer items than
// clusters, a start 'a' with passes 0 whose cluster_ids hold a number
// outside 0 .. cluster_count - 1, or a start 'c' with a centroid that has
// no value present.
Status read_kcluster_request(int cluster_count, const ItemView& items, int passes,
                             CentroidRule rule, char metric, char start, int single_moves,
                             const double* const* centroids,
                             const int* const* centroid_mask, const int* cluster_ids,
                             KclusterRequest* request);

Status run_kcluster_request(const KclusterRequest& request, const double* weights,
                            int* cluster_ids, double* error, int* found);

}  // namespace lacuna
