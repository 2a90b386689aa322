#include "tree/build_tree.h"

#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "tree/linkage.h"

namespace lacuna {

Tree build_tree(int rows, int columns, const double* const* data,
                const int* const* mask, const double* weights, int transpose,
                char metric, char method) {
    const ItemView items(rows, columns, data, mask, transpose);
    const int item_count = items.item_count();
    if (item_count < 2) return Tree();
    // Single linkage measures pair by pair; the matrix is swept row by row.
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  method == 's' ? 0 : item_count - 1);
    if (!measure.ok()) return Tree();
    if (method == 's') return single_linkage(items, measure);
    // The matrix is built for every other code, even one that names no
    // method, and released on return.
    DistanceMatrix distances = build_distance_matrix(items, measure);
    if (!distances) return Tree();
    switch (method) {
        case 'a': return average_linkage(item_count, distances);
        case 'c': return centroid_linkage(items, measure, distances);
        case 'm': return maximum_linkage(item_count, distances);
        default: return Tree();
    }
}

}  // namespace lacuna
