#include "tree/build_tree.h"

#include <utility>

#include "runtime/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "tree/linkage.h"
#include "tree/measure_team.h"

namespace lacuna {

namespace {

// The tree of one of the four methods; empty when memory ran out.
Tree tree_of(const ItemView& items, char metric, const double* weights,
             LinkageMethod method) {
    const int item_count = items.item_count();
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
    if (method == LinkageMethod::single) return single_linkage(items, measure, helpers);
    DistanceMatrix distances = DistanceMatrix::allocate(item_count);
    if (!distances) return Tree();
    // Packed and split over the host's threads like the exported matrix.
    fill_distance_matrix(items, measure, distances.rows());
    switch (method) {
        case LinkageMethod::average:
            return average_linkage(item_count, distances, PairSearch::row_minima, threads);
        case LinkageMethod::centroid:
            return centroid_linkage(items, measure, distances, PairSearch::row_minima,
                                    threads, helpers);
        default:  // complete
            return maximum_linkage(item_count, distances, PairSearch::row_minima, threads);
    }
}

}  // namespace

Status build_tree(int rows, int columns, const double* const* data,
                  const int* const* mask, const double* weights, int transpose,
                  char metric, LinkageMethod method, Tree& tree) {
    switch (method) {
        case LinkageMethod::single:
        case LinkageMethod::complete:
        case LinkageMethod::average:
        case LinkageMethod::centroid: break;
        default: return Status::unknown_code;
    }
    const ItemView items(rows, columns, data, mask, transpose);
    if (items.item_count() < 2) return Status::bad_input;
    Tree built = tree_of(items, metric, weights, method);
    if (!built) return Status::out_of_memory;
    tree = std::move(built);
    return Status::ok;
}

}  // namespace lacuna
