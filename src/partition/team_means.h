// The mean centroids of k-means on a team of threads, for items as rows:
// each cluster's members are listed once in ascending order, and pieces of
// a cluster (of eight of its features when there are fewer clusters to
// update than threads) are dealt out over the team.  Every sum takes the
// members in ascending order, as cluster_means does, so the bits are its.
#pragma once

#include "partition/kcluster_passes.h"

namespace lacuna {

// The centroids of the clusters marked in `only` (all for null); false,
// with nothing done, when there is no team, no room for the lists, or the
// items are columns.
bool cluster_means_on_team(const KclusterProblem& p, const KclusterWorkspace& w,
                           const unsigned char* only);

}  // namespace lacuna
