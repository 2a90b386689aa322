// One step of Lloyd's iteration over a block of items, in one pass: each
// item's nearest centroid and its distance, and for every cluster the sums
// of its members' present values, their present counts and the member
// count: all a host needs to form the next centroids of the whole data
// from blocks measured apart.
#pragma once

#include "runtime/status.h"
#include "numeric/item_view.h"

namespace lacuna {

// Where the per-cluster results go, in the centroids' orientation
// (cluster c's feature f at [c][f] for items as rows, at [f][c] otherwise).
struct ClusterSumsOut {
    double* const* sums;       // the present values of the members, in item order
    int* const* present_counts;  // how many values each sum holds
    int* member_counts;        // cluster_count members
};

// current_ids null: cluster_ids[i] is the least distance's centroid, the
// rule of nearest_centroids.  current_ids given (item_count numbers in
// 0 .. cluster_count-1; may be cluster_ids itself): the reassignment rule
// of the k-means passes, item i keeps current_ids[i] unless a centroid is
// strictly nearer (the first of the equally near).  distances[i]: item i's
// distance to cluster_ids[i].  Every sum starts at +0 and adds its values
// in ascending item order, whatever the thread setting.  Nothing is
// written unless the result is ok.
Status nearest_centroid_sums(const ItemView& items, const ItemView& centroids,
                             int cluster_count, char metric, const double* weights,
                             const int* current_ids, int* cluster_ids, double* distances,
                             const ClusterSumsOut& out);

}  // namespace lacuna
