#include "tree/linkage_tree.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "numeric/distance_measure.h"
#include "numeric/measure_codes.h"
#include "tree/cluster_joins.h"
#include "tree/condensed_triangle.h"
#include "tree/agglomeration.h"
#include "tree/generic_linkage.h"
#include "tree/lance_williams_pass.h"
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

// A ragged lower triangle in one block (row i at i (i - 1) / 2): a walk
// down a column then stays within one mapping, which the kernel can back
// with large pages, instead of a mapping per row.
class PackedTriangle {
public:
    static PackedTriangle allocate(int item_count) {
        PackedTriangle t;
        const auto n = static_cast<std::size_t>(item_count);
        std::size_t cells = 0;
        if (!checked_bytes(n, n - 1, cells)) return t;
        t.values_ = Scratch<double>::allocate(cells / 2);
        t.rows_ = Scratch<double*>::allocate(n);
        if (!t.values_ || !t.rows_) return PackedTriangle();
        for (std::size_t i = 0; i < n; ++i) t.rows_[i] = t.values_.get() + i * (i - 1) / 2;
        t.rows_[0] = nullptr;
        t.item_count_ = item_count;
        return t;
    }
    explicit operator bool() const { return rows_.ok(); }
    int item_count() const { return item_count_; }
    double* const* rows() const { return rows_.get(); }
    double* operator[](std::size_t i) const { return rows_[i]; }

private:
    Scratch<double> values_;
    Scratch<double*> rows_;
    int item_count_ = 0;
};

// Threads only where a join's pass gives each several thousand slots.
std::size_t matrix_threads(int item_count) {
    return item_count >= 8192 ? configured_thread_count() : 1;
}

// The chain or the generic algorithm as asked (the chain for reducible
// linkages only); the joins sorted by height when `by_height`.
template <class Clusters>
Status agglomerate_joins(Clusters& clusters, SlotNames& names, bool chain, bool by_height,
                         Tree& tree) {
    const int item_count = names.count();
    Scratch<ClusterJoin> joins = Scratch<ClusterJoin>::allocate_int(item_count - 1);
    if (!joins) return Status::out_of_memory;
    const Status status = chain ? nearest_neighbor_chain(clusters, names, joins.get())
                                : generic_linkage(clusters, names, joins.get());
    if (status != Status::ok) return status;
    Tree built = tree_of_joins(item_count, joins.get(), by_height);
    if (!built) return Status::out_of_memory;
    tree = std::move(built);
    return Status::ok;
}

// Each node's left child the part that holds the smaller item.
Status smaller_item_first(Tree& tree, int item_count) {
    Scratch<int> smallest = Scratch<int>::allocate_int(item_count - 1);
    if (!smallest) return Status::out_of_memory;
    const auto least = [&](int child) {
        return child >= 0 ? child : smallest[static_cast<std::size_t>(node_index(child))];
    };
    for (int k = 0; k < item_count - 1; ++k) {
        TreeNode& node = tree[static_cast<std::size_t>(k)];
        if (least(node.left) > least(node.right)) std::swap(node.left, node.right);
        smallest[static_cast<std::size_t>(k)] = least(node.left);
    }
    return Status::ok;
}

void square_entries(PackedTriangle& matrix) {
    for (int i = 1; i < matrix.item_count(); ++i) {
        for (int j = 0; j < i; ++j) matrix[i][j] *= matrix[i][j];
    }
}

// The matrix linkages on `matrix`, which they overwrite: fill(square)
// writes it first, squared for the rules meant for squared distances.  The
// stored-matrix join loop with its cached row minima by choice (the
// benchmarks' fastest, and split over the host's threads); the chain or
// the generic algorithm as asked.
template <class Fill>
Status matrix_linkage(PackedTriangle& matrix, LinkageMethod method, LinkageSearch search,
                      Tree& tree, Fill&& fill) {
    const int item_count = matrix.item_count();
    return with_linkage_rule(method, [&](auto update) {
        using Update = decltype(update);
        fill(Update::on_squares);
        Scratch<int> sizes = Scratch<int>::allocate_int(item_count);
        if (!sizes) return Status::out_of_memory;
        if (search == LinkageSearch::chosen) {
            for (int i = 0; i < item_count; ++i) sizes[i] = 1;
            LanceWilliamsPass<Update> rule(matrix.rows(), sizes.get());
            Tree built = agglomerate(item_count, matrix.rows(), rule, PairSearch::row_minima,
                                     PassThreads{configured_thread_count()});
            if (!built) return Status::out_of_memory;
            if constexpr (Update::on_squares) {
                for (TreeNode& node : built) node.distance = std::sqrt(node.distance);
            }
            const Status status = smaller_item_first(built, item_count);
            if (status == Status::ok) tree = std::move(built);
            return status;
        }
        SlotNames names = SlotNames::identity(item_count);
        if (!names) return Status::out_of_memory;
        ThreadTeam team(matrix_threads(item_count));
        MatrixClusters<Update> clusters(matrix.rows(), sizes.get(), item_count, team);
        const bool chain = Update::reducible && search == LinkageSearch::chain;
        return agglomerate_joins(clusters, names, chain, Update::reducible, tree);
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
    // The generic algorithm by choice (the benchmarks' faster).  Ward's
    // distance between centroids is reducible under the Euclidean measure
    // only, where the chain finds the same joins; Ward's nodes are sorted
    // by height either way.
    const bool chain = search == LinkageSearch::chain && linkage == ProfileLinkage::ward &&
                       metric == 'E';
    return agglomerate_joins(clusters, names, chain, linkage == ProfileLinkage::ward, tree);
}

}  // namespace

Status linkage_tree(const ItemView& items, const double* weights, char metric,
                    LinkageMethod linkage, Tree& tree, LinkageSearch search) {
    if (!is_measure_code(metric)) return Status::unknown_code;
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
    PackedTriangle matrix = PackedTriangle::allocate(item_count);
    if (!matrix) return Status::out_of_memory;
    return matrix_linkage(matrix, linkage, search, tree, [&](bool square) {
        fill_distance_matrix(items, measure, matrix.rows());
        if (square) square_entries(matrix);
    });
}

Status linkage_tree_from_distances(int item_count, const double* const* distances,
                                   LinkageMethod linkage, Tree& tree,
                                   LinkageSearch search) {
    if (item_count < 2) return Status::bad_input;
    if (linkage == LinkageMethod::single) {
        return tree_from_distances(item_count, distances, LinkageMethod::single, tree);
    }
    PackedTriangle matrix = PackedTriangle::allocate(item_count);
    if (!matrix) return Status::out_of_memory;
    return matrix_linkage(matrix, linkage, search, tree, [&](bool square) {
        for (int i = 1; i < item_count; ++i) {
            std::memcpy(matrix[i], distances[i], sizeof(double) * static_cast<std::size_t>(i));
        }
        if (square) square_entries(matrix);
    });
}

Status linkage_tree_from_condensed(int item_count, const double* condensed,
                                   LinkageMethod linkage, Tree& tree, LinkageSearch search) {
    if (item_count < 2) return Status::bad_input;
    if (linkage == LinkageMethod::single) {
        // The rows CLibTreefromdistances's single linkage reads, gathered
        // from the host's vector as they are needed.
        Tree built = single_linkage(item_count, CondensedRows(item_count, condensed));
        if (!built) return Status::out_of_memory;
        tree = std::move(built);
        return Status::ok;
    }
    // The one copy: the host's vector, transposed into the working matrix.
    PackedTriangle matrix = PackedTriangle::allocate(item_count);
    if (!matrix) return Status::out_of_memory;
    return matrix_linkage(matrix, linkage, search, tree, [&](bool square) {
        // Threads once there are a few dozen row blocks of 32 to share.
        ThreadTeam team(item_count >= 1024 ? configured_thread_count() : 1);
        lower_triangle_of_condensed(item_count, condensed, matrix.rows(), square, team);
    });
}

}  // namespace lacuna
