// The randomised exports as the benchmarks time them: the generator state
// set first, so every iteration does the same work; no adjustment.
#pragma once

#include "blob_data.h"
#include "lacuna.h"
#include "numeric/random.h"

namespace bench_data {

// k-means with `passes` random starts, mean centroids, Euclidean; the error.
inline double kmeans_from_fixed_state(Blobs& items, int clusters, int passes, int* ids) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    lacuna::set_random_state(12345, 67890);
    double error = 0.0;
    int found = 0;
    CLibKcluster(clusters, items.rows(), items.columns(), items.data(), items.mask(),
                 items.weights(), 0, passes, 'a', 'e', ids, &rows, &columns, &error,
                 &found);
    return error;
}

// The default k-means of the bindings: `passes` k-means++ starts with
// single moves, mean centroids, Euclidean; the error.
inline double kmeans_plus_plus_from_fixed_state(Blobs& items, int clusters, int passes,
                                                int* ids) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    lacuna::set_random_state(12345, 67890);
    double error = 0.0;
    int found = 0;
    CLibKclusterstart(clusters, items.rows(), items.columns(), items.data(), items.mask(),
                      items.weights(), 0, passes, 'a', 'e', 'p', 1, nullptr, nullptr, ids, &rows,
                      &columns, &error, &found);
    return error;
}

// k-medoids with `passes` random starts, Euclidean; the error.
inline double kmedoids_from_fixed_state(Blobs& items, int clusters, int passes, int* ids,
                                        int* numbers) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    lacuna::set_random_state(12345, 67890);
    double error = 0.0;
    int found = 0;
    CLibKmedoids(clusters, items.rows(), items.columns(), items.data(), items.mask(),
                 items.weights(), 0, passes, 'e', ids, numbers, &rows, &columns, &error,
                 &found);
    return error;
}

}  // namespace bench_data
