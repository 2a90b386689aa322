/*
 * Builds a tree from a caller's distance triangle by one of two paths. Single linkage pulls the
 * rows one at a time through an adapter and needs no copy, while complete and average linkage use
 * up a private copy, so the caller's matrix stays untouched.
 */
#include "tree/tree_from_distances.h"

#include <cstring>
#include <utility>

#include "runtime/parallel_for.h"
#include "numeric/distance_matrix.h"
#include "tree/linkage.h"

namespace lacuna {
namespace {

// Single linkage reads each item's row of the matrix as it is added.
class MatrixRows final : public DistanceRows {
public:
    explicit MatrixRows(const double* const* distances) : distances_(distances) {}
    void fill(int i, double* to_earlier) const override {
        // Single linkage also asks for row 0, whose pointer may be null, so it must not reach
        // memcpy; row 3 copies 3 doubles.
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

Status tree_from_distances(int item_count, const double* const* distances,
                           LinkageMethod method, Tree& tree) {
    // Tested before the count, so an unsupported method with one item gives unknown_code, not
    // bad_input.
    if (method != LinkageMethod::single && method != LinkageMethod::complete &&
        method != LinkageMethod::average) {
        return Status::unknown_code;
    }
    if (item_count < 2) return Status::bad_input;
    Tree built;
    if (method == LinkageMethod::single) {
        built = single_linkage(item_count, MatrixRows(distances));
    } else {
        DistanceMatrix copy = copy_of(item_count, distances);
        if (!copy) return Status::out_of_memory;
        const PassThreads threads{configured_thread_count()};
        built = method == LinkageMethod::complete
                    ? maximum_linkage(item_count, copy, PairSearch::row_minima, threads)
                    : average_linkage(item_count, copy, PairSearch::row_minima, threads);
    }
    // Single linkage also returns an empty tree for fewer than two items; the earlier count check
    // keeps that case out of here.
    if (!built) return Status::out_of_memory;
    tree = std::move(built);
    return Status::ok;
}

}  // namespace lacuna
