// The mean centroids of k-means for items as rows, from each cluster's
// members in ascending order as KeptMembers keeps them: on the team when there is one
// (pieces of a cluster, of eight of its features when there are fewer
// clusters to update than threads, dealt out over it), on the calling
// thread otherwise.  The sums of a piece of features stay in registers
// while the members go by.  Every sum takes the members in ascending order,
// as cluster_means does, so the bits are its.
#pragma once

#include "partition/kcluster_passes.h"

namespace lacuna {

// The centroids of the clusters marked in `only` (all for null); false,
// with nothing done, when there are no kept lists (no room for them, or
// they disagree with the sizes) or the items are columns.
bool cluster_means_from_members(const KclusterProblem& p, KclusterWorkspace& w,
                                const unsigned char* only);

}  // namespace lacuna
