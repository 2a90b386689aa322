// The exports as the benchmarks time them, on a bench matrix (Blobs or
// Matrix: rows(), columns(), data(), mask(), weights()), items as rows, no
// adjustment; the randomised ones with the generator state set first, so
// that every iteration does the same work.
#pragma once

#include <cstddef>
#include <vector>

#include "blob_data.h"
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

// The whole tree call, data to tree, into tables of its own: links, one
// row of 3 ints per item; similarity, one double per item.
template <class Items>
class TreeCall {
public:
    explicit TreeCall(Items& items)
        : items_(items), links_(items.rows(), 3), similarity_(items.rows()) {}
    const double* operator()(char metric, char method) {
        AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
        CLibHierarchicalCluster(items_.rows(), items_.columns(), items_.data(), items_.mask(),
                                items_.weights(), metric, method, 0, &rows, &columns, 0, 0.0,
                                0.0, links_.data(), similarity_.data());
        return similarity_.data();
    }

private:
    Items& items_;
    OutputRows<int> links_;
    std::vector<double> similarity_;
};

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

// The default k-means of the bindings: `passes` k-means++ starts with
// single moves, mean centroids, Euclidean; the error.
template <class Items>
double kmeans_plus_plus_from_fixed_state(Items& items, int clusters, int passes, int* ids) {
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

// A grid x grid map, tau 0.02, Euclidean, into tables of its own: each
// call trains it for `steps` steps from the same generator state, then
// assigns every item.
template <class Items>
class SomCall {
public:
    SomCall(Items& items, int grid)
        : items_(items), grid_(grid),
          cells_(static_cast<std::size_t>(grid) * grid * items.columns()),
          cell_ids_(items.rows(), 2) {}
    const double* operator()(int steps) {
        AdjustOptions rows{0, 0, 0, 0}, columns{0, 0, 0, 0};
        lacuna::set_random_state(12345, 67890);
        CLibSomcluster(items_.rows(), items_.columns(), items_.data(), items_.mask(),
                       items_.weights(), 0, grid_, grid_, 0.02, steps, 'e', cells_.data(),
                       cell_ids_.data(), &rows, &columns);
        return cells_.data();
    }

private:
    Items& items_;
    int grid_;
    std::vector<double> cells_;
    OutputRows<int> cell_ids_;
};

}  // namespace bench_data
