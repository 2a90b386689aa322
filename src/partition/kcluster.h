// k-means (mean centroids) and k-medians (median centroids) clustering with
// `passes` random starts; passes 0 refines the assignment in cluster_ids.
#pragma once

#include "runtime/status.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "partition/kcluster_passes.h"
#include "partition/kcluster_start.h"

namespace lacuna {

// cluster_ids: item_count ints, the start when passes is 0, the best
// partition found on return, its total in *error and the number of passes
// that reached it in *found.  bad_input (nothing touched) when
// cluster_count < 1, when there are fewer items than clusters, or when a
// given start holds a number outside 0 .. cluster_count - 1;
// out_of_memory (nothing touched) when scratch memory ran out.  `path`:
// how an item's distances to the centroids are had (the same bits either
// way).
Status kcluster(int cluster_count, int rows, int columns,
                const double* const* data, const int* const* mask,
                const double* weights, int transpose, int passes, CentroidRule rule,
                char metric, int* cluster_ids, double* error, int* found,
                ManyPath path = ManyPath::sweep);

// The same with a choice of start (kcluster_start.h): the random
// assignment is kcluster's; k-means++ draws a start for every pass (passes
// below 1 taken as 1); the host's centroids make one pass.  The checks are
// kcluster's; the start's own (a known code, centroids with a present
// value) are the caller's.  `single_moves`: each pass ends with the moves
// of single_moves.h where they apply (mean centroids, a squared measure,
// complete data), and is left as Lloyd's iteration ends it elsewhere.
Status kcluster_with_start(int cluster_count, const ItemView& items, const double* weights,
                           int passes, CentroidRule rule, char metric,
                           const KclusterStart& start, int* cluster_ids, double* error,
                           int* found, ManyPath path = ManyPath::sweep,
                           bool single_moves = false);

}  // namespace lacuna
