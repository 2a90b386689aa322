#include "tree/build_tree.h"

#include "numeric/distance_matrix.h"
#include "tree/linkage.h"

namespace lacuna {

Tree build_tree(int rows, int columns, const double* const* data,
                const int* const* mask, const double* weights, int transpose,
                char metric, char method) {
    const int item_count = transpose ? columns : rows;
    if (item_count < 2) return Tree();
    if (method == 's') {
        return single_linkage(rows, columns, data, mask, weights, metric,
                              transpose);
    }
    // The matrix is built for every other code, even one that names no
    // method, and released on return.
    DistanceMatrix distances = build_distance_matrix(
        rows, columns, data, mask, weights, metric, transpose);
    if (!distances) return Tree();
    switch (method) {
        case 'a': return average_linkage(item_count, distances);
        case 'c':
            return centroid_linkage(rows, columns, data, mask, weights,
                                    distances, metric, transpose);
        case 'm': return maximum_linkage(item_count, distances);
        default: return Tree();
    }
}

}  // namespace lacuna
