// The exports as the benchmarks time them, on a bench matrix (Blobs or
// Matrix: rows(), columns(), data(), mask(), weights()), items as rows, no
// adjustment; the randomised ones with the generator state set first, so
// that every iteration does the same work.
#pragma once

#include "lacuna.h"
#include "numeric/random.h"

namespace bench_data {

// The distance matrix export; its result.
template <class Items>
int distance_matrix_call(Items& items, char metric) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    return CLibDistancematrix(items.rows(), items.columns(), items.data(), items.mask(),
                              items.weights(), metric, 0, &rows, &columns);
}

// The whole tree call, data to tree: links, one row of 3 ints per item;
// similarity, one double per item.
template <class Items>
void tree_call(Items& items, char metric, char method, int** links, double* similarity) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    CLibHierarchicalCluster(items.rows(), items.columns(), items.data(), items.mask(),
                            items.weights(), metric, method, 0, &rows, &columns, 0, 0.0, 0.0,
                            links, similarity);
}

// k-means with `passes` random starts, mean centroids, Euclidean; the error.
template <class Items>
double kmeans_from_fixed_state(Items& items, int clusters, int passes, int* ids) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    lacuna::set_random_state(12345, 67890);
    double error = 0.0;
    int found = 0;
    CLibKcluster(clusters, items.rows(), items.columns(), items.data(), items.mask(),
                 items.weights(), 0, passes, 'a', 'e', ids, &rows, &columns, &error,
                 &found);
    return error;
}

// k-medoids with `passes` random starts, Euclidean; the error.
template <class Items>
double kmedoids_from_fixed_state(Items& items, int clusters, int passes, int* ids,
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

// A grid x grid map, tau 0.02, Euclidean, trained for `steps` steps, then
// every item assigned: cells, grid * grid * columns doubles; cell_ids, one
// row of 2 ints per item.
template <class Items>
void som_from_fixed_state(Items& items, int grid, int steps, double* cells, int** cell_ids) {
    AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
    lacuna::set_random_state(12345, 67890);
    CLibSomcluster(items.rows(), items.columns(), items.data(), items.mask(), items.weights(),
                   0, grid, grid, 0.02, steps, 'e', cells, cell_ids, &rows, &columns);
}

}  // namespace bench_data
