#include "partition/kcluster.h"

#include "frame/scratch.h"
#include "partition/kcluster_passes.h"
#include "partition/matrix_pair.h"

namespace lacuna {

namespace {

bool numbers_in_range(const int* cluster_ids, int item_count,
                      int cluster_count) {
    for (int i = 0; i < item_count; ++i) {
        if (cluster_ids[i] < 0 || cluster_ids[i] >= cluster_count) return false;
    }
    return true;
}

}  // namespace

void kcluster(int cluster_count, int rows, int columns,
              const double* const* data, const int* const* mask,
              const double* weights, int transpose, int passes, char method,
              char metric, int* cluster_ids, double* error, int* found) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;
    if (cluster_count < 1 || item_count < cluster_count ||
        (passes == 0 &&
         !numbers_in_range(cluster_ids, item_count, cluster_count))) {
        *found = 0;
        return;
    }

    *found = -1;  // stays so if any allocation below fails
    auto cluster_sizes = Scratch<int>::allocate_int(cluster_count);
    if (!cluster_sizes) return;
    Scratch<int> trial_ids;
    Scratch<int> cluster_map;
    int* working_ids = cluster_ids;
    if (passes > 1) {
        trial_ids = Scratch<int>::allocate_int(item_count);
        if (!trial_ids) return;
        cluster_map = Scratch<int>::allocate_int(cluster_count);
        if (!cluster_map) return;
        for (int i = 0; i < item_count; ++i) cluster_ids[i] = 0;
        working_ids = trial_ids.get();
    }
    const MatrixPair centroids =
        transpose == 0 ? allocate_matrix_pair(cluster_count, feature_count)
                       : allocate_matrix_pair(feature_count, cluster_count);
    if (!centroids) return;

    const KclusterProblem problem{cluster_count, rows,      columns,
                                  data,          mask,      weights,
                                  transpose,     passes,    metric};
    KclusterWorkspace workspace{working_ids,      cluster_sizes.get(),
                                cluster_map.get(), centroids.values,
                                centroids.flags,   nullptr};
    if (method == 'm') {
        auto median_scratch = Scratch<double>::allocate_int(item_count);
        if (!median_scratch) return;
        workspace.median_scratch = median_scratch.get();
        *found = kmedians_passes(problem, workspace, cluster_ids, error);
    } else {
        *found = kmeans_passes(problem, workspace, cluster_ids, error);
    }
}

}  // namespace lacuna
