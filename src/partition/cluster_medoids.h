// Medoid of every cluster from a distance matrix: the member with the
// smallest sum of distances to the other members, the lowest item number
// winning ties.
#pragma once

#include <cstddef>

#include "runtime/parallel_for.h"

namespace lacuna {

// distances: ragged lower triangle (row i holds the i distances to items
// 0 .. i-1).  medoids, medoid_errors: cluster_count entries each.  An item
// whose cluster number lies outside 0 .. cluster_count - 1 belongs to no
// cluster.  A cluster without members keeps its medoids entry and gets the
// largest finite double as its error.  cluster_count <= 0 writes nothing.
// With a team of more than one thread the clusters are searched side by
// side (each by one thread, so the results are the same).
void cluster_medoids(int cluster_count, int item_count,
                     const double* const* distances, const int* cluster_ids,
                     int* medoids, double* medoid_errors,
                     ThreadTeam* team = nullptr);

// The threads worth a team for the searches of cluster_medoids under the
// host's thread setting (1: none).
std::size_t medoid_search_threads(int cluster_count, int item_count);

// The same by scanning all items for every member's cluster mates, which
// needs no memory (cluster_medoids falls back on it).  A member's sum stops
// as soon as it exceeds the best so far, which decides the result when
// distances are negative or NaN.
void cluster_medoids_by_scanning(int cluster_count, int item_count,
                                 const double* const* distances,
                                 const int* cluster_ids, int* medoids,
                                 double* medoid_errors);

}  // namespace lacuna
