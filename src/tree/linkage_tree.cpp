#include "tree/linkage_tree.h"

#include <cstring>
#include <utility>

#include "frame/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/measure_codes.h"
#include "tree/cluster_joins.h"
#include "tree/generic_linkage.h"
#include "tree/linkage.h"
#include "tree/linkage_rule.h"
#include "tree/matrix_clusters.h"
#include "tree/measure_team.h"
#include "tree/nearest_neighbor_chain.h"
#include "tree/profile_clusters.h"
#include "tree/slot_names.h"
#include "tree/tree_from_distances.h"

namespace lacuna {
namespace {

// Threads only where a join's pass gives each several thousand slots.
std::size_t matrix_threads(int item_count) {
    return item_count >= 8192 ? configured_thread_count() : 1;
}

// The chain for reducible linkages, the generic algorithm otherwise (or as
// asked); reducible linkages' joins sorted by height.
template <class Clusters>
Status agglomerate_joins(Clusters& clusters, SlotNames& names, bool reducible,
                         LinkageSearch search, Tree& tree) {
    const int item_count = names.count();
    Scratch<ClusterJoin> joins = Scratch<ClusterJoin>::allocate_int(item_count - 1);
    if (!joins) return Status::out_of_memory;
    const bool chain = reducible && search != LinkageSearch::generic;
    const Status status = chain ? nearest_neighbor_chain(clusters, names, joins.get())
                                : generic_linkage(clusters, names, joins.get());
    if (status != Status::ok) return status;
    Tree built = tree_of_joins(item_count, joins.get(), reducible);
    if (!built) return Status::out_of_memory;
    tree = std::move(built);
    return Status::ok;
}

// The matrix linkages on `matrix`, which they overwrite (squared on entry
// for the rules meant for squared distances).
Status matrix_linkage(DistanceMatrix& matrix, LinkageMethod method, LinkageSearch search,
                      Tree& tree) {
    const int item_count = matrix.item_count();
    return with_linkage_rule(method, [&](auto update) {
        using Update = decltype(update);
        if constexpr (Update::on_squares) {
            for (int i = 1; i < item_count; ++i) {
                for (int j = 0; j < i; ++j) matrix[i][j] *= matrix[i][j];
            }
        }
        Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
        SlotNames names = SlotNames::identity(item_count);
        if (!sizes || !names) return Status::out_of_memory;
        ThreadTeam team(matrix_threads(item_count));
        MatrixClusters<Update> clusters(matrix.rows(), sizes.get(), item_count, team);
        return agglomerate_joins(clusters, names, Update::reducible, search, tree);
    });
}

Status profile_linkage(const ItemView& items, const double* weights, char metric,
                       ProfileLinkage linkage, LinkageSearch search, Tree& tree) {
    const int item_count = items.item_count();
    const DistanceMeasure measure(metric, weights, items.feature_count(), item_count);
    if (!measure.ok()) return Status::out_of_memory;
    const std::size_t threads = configured_thread_count();
    const MeasureTeam helpers =
        threads > 1 ? MeasureTeam(metric, weights, items.feature_count(), item_count,
                                  threads - 1)
                    : MeasureTeam();
    ThreadTeam team(helpers.thread_count());
    SlotNames names = SlotNames::identity(item_count);
    if (!names) return Status::out_of_memory;
    ProfileClusters clusters(items, measure, linkage, names, helpers, team);
    if (!clusters.ok()) return Status::out_of_memory;
    // Ward's distance between centroids is reducible for the Euclidean
    // measure only; under the others the joins are the generic algorithm's.
    const bool reducible = linkage == ProfileLinkage::ward && metric == 'E';
    return agglomerate_joins(clusters, names, reducible, search, tree);
}

}  // namespace

Status linkage_tree(const ItemView& items, const double* weights, char metric,
                    char method, Tree& tree, LinkageSearch search) {
    LinkageMethod linkage;
    if (!is_measure_code(metric) || !linkage_method_of(method, linkage)) {
        return Status::unknown_code;
    }
    const int item_count = items.item_count();
    if (item_count < 2) return Status::bad_input;
    switch (linkage) {
        case LinkageMethod::centroid:
            return profile_linkage(items, weights, metric, ProfileLinkage::centroid, search, tree);
        case LinkageMethod::median:
            return profile_linkage(items, weights, metric, ProfileLinkage::median, search, tree);
        case LinkageMethod::ward:
            return profile_linkage(items, weights, metric, ProfileLinkage::ward, search, tree);
        default: break;
    }
    const DistanceMeasure measure(metric, weights, items.feature_count(), item_count - 1);
    if (!measure.ok()) return Status::out_of_memory;
    if (linkage == LinkageMethod::single) {
        const std::size_t threads = configured_thread_count();
        const MeasureTeam helpers =
            threads > 1 ? MeasureTeam(metric, weights, items.feature_count(),
                                      item_count - 1, threads - 1)
                        : MeasureTeam();
        Tree built = single_linkage(items, measure, helpers);
        if (!built) return Status::out_of_memory;
        tree = std::move(built);
        return Status::ok;
    }
    DistanceMatrix matrix = DistanceMatrix::allocate(item_count);
    if (!matrix) return Status::out_of_memory;
    fill_distance_matrix(items, measure, matrix.rows());
    return matrix_linkage(matrix, linkage, search, tree);
}

Status linkage_tree_from_distances(int item_count, const double* const* distances,
                                   char method, Tree& tree, LinkageSearch search) {
    LinkageMethod linkage;
    if (!linkage_method_of(method, linkage)) return Status::unknown_code;
    if (item_count < 2) return Status::bad_input;
    if (linkage == LinkageMethod::single) {
        Tree built = tree_from_distances(item_count, distances, 's');
        if (!built) return Status::out_of_memory;
        tree = std::move(built);
        return Status::ok;
    }
    DistanceMatrix matrix = DistanceMatrix::allocate(item_count);
    if (!matrix) return Status::out_of_memory;
    for (int i = 1; i < item_count; ++i) {
        std::memcpy(matrix[i], distances[i], sizeof(double) * static_cast<std::size_t>(i));
    }
    return matrix_linkage(matrix, linkage, search, tree);
}

}  // namespace lacuna
