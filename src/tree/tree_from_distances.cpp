/*
 * Picks a linkage for the method code and feeds it the caller's triangle. Single linkage pulls
 * rows through an adapter that copies them out of the caller's pointers, while maximum and average
 * linkage run on a private copy. Refused arguments and a failed allocation both come back as an
 * empty tree.
 */
#include "tree/tree_from_distances.h"

#include <cstring>

#include "frame/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "tree/linkage.h"

namespace lacuna {
namespace {

// Single linkage reads each item's row of the matrix as it is added.
class MatrixRows final : public DistanceRows {
public:
    explicit MatrixRows(const double* const* distances) : distances_(distances) {}
    void fill(int i, double* to_earlier) const override {
        // Row i holds i doubles, so row 3 copies three; the pointer of row 0 is not read.
        if (i > 0) std::memcpy(to_earlier, distances_[i], sizeof(double) * i);
    }

private:
    const double* const* distances_;
};

// The matrix linkages overwrite their matrix: they work on a copy.
DistanceMatrix copy_of(int item_count, const double* const* distances) {
    DistanceMatrix copy = DistanceMatrix::allocate(item_count);
    if (!copy) return copy;
    for (int i = 1; i < item_count; ++i) {
        std::memcpy(copy[i], distances[i], sizeof(double) * i);
    }
    return copy;
}

}  // namespace

Tree tree_from_distances(int item_count, const double* const* distances,
                         char method) {
    if (item_count < 2) return Tree();
    if (method == 's') return single_linkage(item_count, MatrixRows(distances));
    // Tested before copying, so an unknown code costs no matrix allocation.
    if (method != 'm' && method != 'a') return Tree();
    DistanceMatrix copy = copy_of(item_count, distances);
    if (!copy) return Tree();
    const PassThreads threads{configured_thread_count()};
    return method == 'm'
               ? maximum_linkage(item_count, copy, PairSearch::row_minima, threads)
               : average_linkage(item_count, copy, PairSearch::row_minima, threads);
}

}  // namespace lacuna
