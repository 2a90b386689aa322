// k-means (method other than 'm') and k-medians ('m') clustering with
// `passes` random starts; passes 0 refines the assignment in cluster_ids.
#pragma once

namespace lacuna {

// cluster_ids: item_count ints, the start when passes is 0, the best
// partition found on return.  *found: the passes that reached it; 0 (and
// nothing else touched) when cluster_count < 1, when there are fewer items
// than clusters, or when a given start holds a number outside
// 0 .. cluster_count - 1; -1 when scratch memory ran out (*error untouched,
// and cluster_ids may already be cleared to 0 when passes > 1).
void kcluster(int cluster_count, int rows, int columns,
              const double* const* data, const int* const* mask,
              const double* weights, int transpose, int passes, char method,
              char metric, int* cluster_ids, double* error, int* found);

}  // namespace lacuna
