// CLibCentroiddistances: the distance of every item to every centroid.
#include "interface/export_guard.h"
#include "runtime/status.h"
#include "lacuna.h"
#include "partition/centroid_assignment.h"

// Measures the data exactly as given, with no adjustment step, against centroids supplied by the
// host. Both sides are wrapped as item views, and the centroid view is derived from the data's
// view. The status of distances_to_centroids is then translated into the return value; an
// exception gives the same result as running out of memory.
extern "C" LACUNA_API int CLibCentroiddistances(int rows, int columns, double** data,
                                                int** mask, double* weights, int transpose,
                                                char metric, int cluster_count,
                                                double** centroids, int** centroid_mask,
                                                double** distances) {
    using namespace lacuna;
    static constexpr StatusResults<int> results{1, 0, 0, -1};
    return guarded(results.out_of_memory, [&] {
        const ItemView items(rows, columns, data, mask, transpose);
        const ItemView given = centroid_view(items, cluster_count, centroids, centroid_mask);
        return result_for(distances_to_centroids(items, given, cluster_count, metric, weights,
                                                 distances),
                          results);
    });
}
