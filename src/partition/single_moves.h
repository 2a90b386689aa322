// Single-item moves after a pass's Lloyd iteration, for k-means under a
// squared measure on complete data (J. A. Hartigan and M. A. Wong, "A
// k-means clustering algorithm", Applied Statistics 28, 1979; M. Telgarsky
// and A. Vattani, "Hartigan's method: k-means clustering without Voronoi",
// AISTATS 2010).  With mean centroids, moving item i from cluster a (n_a
// members, n_a >= 2) to cluster b changes the total by
//   n_b / (n_b + 1) d(i, b) - n_a / (n_a - 1) d(i, a),
// so a move lowers it even where b is not i's nearest centroid.  Every
// partition that no single move improves is also one that Lloyd's step
// leaves as it is, and the converse fails: the moves reach lower totals.
#pragma once

#include "partition/kcluster_passes.h"

namespace lacuna {

// Whether the moves apply: mean centroids, a measure whose values are
// squared distances (`measure_is_squared`), every item complete.
bool single_moves_apply(const KclusterProblem& problem, bool measure_is_squared);

// From the pass's partition in workspace.trial_ids (its total `total`):
// sweeps the items in ascending order, each to the cluster whose move
// lowers the total most (by more than a rounding's worth; the first of
// equal ones), the two centroids updated at once, until a sweep moves
// nothing.  Returns `total` when nothing moved, else the total of the new
// partition: every item's distance to its cluster's mean, in item order.
// workspace.cluster_sizes must hold the partition's sizes.  The clusters
// are first numbered in the order of their first items
// (single_moves_numbering), so that the moves from a partition do not
// depend on how its clusters were numbered; so is the partition they end
// in.
double kcluster_single_moves(const KclusterProblem& problem, KclusterWorkspace& workspace,
                             double total);

// Numbers the clusters of workspace.trial_ids in the order of their first
// items, the sizes with them.
void single_moves_numbering(const KclusterProblem& problem, KclusterWorkspace& workspace);

}  // namespace lacuna
