#include "tree/build_tree.h"

#include "frame/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "tree/linkage.h"
#include "tree/measure_team.h"

namespace lacuna {

Tree build_tree(int rows, int columns, const double* const* data,
                const int* const* mask, const double* weights, int transpose,
                char metric, char method) {
    const ItemView items(rows, columns, data, mask, transpose);
    const int item_count = items.item_count();
    if (item_count < 2) return Tree();
    // Single linkage sweeps each new item against all earlier ones, the
    // matrix is swept row by row: room for N - 1 items either way (sums of
    // a few doubles per item, so single linkage stays in O(N) memory).
    const DistanceMeasure measure(metric, weights, items.feature_count(),
                                  item_count - 1);
    if (!measure.ok()) return Tree();
    const PassThreads threads{configured_thread_count()};
    // With threads the sweeps of single linkage's new items and of
    // centroid profiles are split, each part with a measure of its own.
    const MeasureTeam helpers =
        threads.count > 1 ? MeasureTeam(metric, weights, items.feature_count(),
                                        item_count - 1, threads.count - 1)
                          : MeasureTeam();
    if (method == 's') return single_linkage(items, measure, helpers);
    // The matrix is built for every other code, even one that names no
    // method, and released on return.
    DistanceMatrix distances = DistanceMatrix::allocate(item_count);
    if (!distances) return Tree();
    // Packed and split over the host's threads like the exported matrix.
    fill_distance_matrix(items, measure, distances.rows());
    switch (method) {
        case 'a':
            return average_linkage(item_count, distances, PairSearch::row_minima, threads);
        case 'c':
            return centroid_linkage(items, measure, distances, PairSearch::row_minima,
                                    threads, helpers);
        case 'm':
            return maximum_linkage(item_count, distances, PairSearch::row_minima, threads);
        default: return Tree();
    }
}

}  // namespace lacuna
