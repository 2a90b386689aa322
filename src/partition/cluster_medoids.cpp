#include "partition/cluster_medoids.h"

#include <cfloat>

namespace lacuna {

void cluster_medoids(int cluster_count, int item_count,
                     const double* const* distances, const int* cluster_ids,
                     int* medoids, double* medoid_errors) {
    for (int j = 0; j < cluster_count; ++j) medoid_errors[j] = DBL_MAX;
    for (int i = 0; i < item_count; ++i) {
        const int cluster = cluster_ids[i];
        if (cluster < 0 || cluster >= cluster_count) continue;
        double sum = 0.0;
        for (int k = 0; k < item_count; ++k) {
            if (k == i || cluster_ids[k] != cluster) continue;
            sum += i > k ? distances[i][k] : distances[k][i];
            // Already worse than the best member so far: i cannot win.
            if (sum > medoid_errors[cluster]) break;
        }
        if (medoid_errors[cluster] > sum) {
            medoid_errors[cluster] = sum;
            medoids[cluster] = i;
        }
    }
}

}  // namespace lacuna
