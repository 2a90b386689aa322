// k-medoids clustering on a distance matrix with `passes` random starts;
// passes 0 refines the cluster numbers given in cluster_ids.
#pragma once

#include "runtime/status.h"

namespace lacuna {

// distances: ragged lower triangle over item_count items.
// cluster_ids: in, the start when passes is 0; out, for every item the item
// number of its cluster's medoid in the best solution.
// cluster_numbers: out, the cluster numbers 0 .. cluster_count - 1 of that
// same solution.
// *error: its total; *found: the passes that reached it.  bad_input
// (nothing touched) for fewer than two items, cluster_count < 1,
// item_count < cluster_count, or a start given with passes 0 that holds a
// number outside 0 .. cluster_count - 1 or leaves a cluster without items;
// out_of_memory (nothing touched) when scratch memory ran out.
Status kmedoids(int cluster_count, int item_count,
                const double* const* distances, int passes, int* cluster_ids,
                int* cluster_numbers, double* error, int* found);

}  // namespace lacuna
