// A set of k medoids over a distance matrix and, for every item, its
// nearest and second-nearest medoid: the state that PAM's BUILD and SWAP
// (Kaufman & Rousseeuw 1990) read and update.
//
// The medoids are kept in ascending item order, so a slot is also the
// cluster number: cluster j is the items nearest to the j-th lowest
// medoid.  An item's nearest medoid is the one at the smallest distance,
// the lowest slot winning ties, except that a medoid is always nearest to
// itself.  Every item stands at distance 0 from itself.
#pragma once

#include <cmath>

namespace lacuna {

// Distances between items from a ragged lower triangle (row i holds the
// i distances to items 0 .. i-1).
class TriangleDistances {
public:
    explicit TriangleDistances(const double* const* rows) : rows_(rows) {}
    double operator()(int a, int b) const {
        if (a == b) return 0.0;
        return a > b ? rows_[a][b] : rows_[b][a];
    }
    const double* const* rows() const { return rows_; }

private:
    const double* const* rows_;
};

// The smaller of two distances, the first when they are equal or the
// second is not a number.
inline double smaller(double kept, double other) {
    return other < kept ? other : kept;
}

// NaN ranks last, so that a search for the smallest is a fold with an
// associative rule whatever the order of its parts.
inline bool ranks_before(double value, double best) {
    return !std::isnan(value) && (std::isnan(best) || value < best);
}

// Views of caller-owned scratch: medoids[k], slot_of[n], nearest[n],
// nearest_distance[n], second_distance[n].
struct MedoidSet {
    int cluster_count;
    int item_count;
    int* medoids;             // item of each slot, ascending
    int* slot_of;             // slot of a medoid item, -1 for the others
    int* nearest;             // slot of each item's nearest medoid
    double* nearest_distance;
    double* second_distance;  // to the nearest of the other medoids; +inf for k = 1

    // medoids[0 .. k-1] hold k distinct items: sorts them and fills the
    // rest from the distances.
    void settle(const TriangleDistances& d);
    // The sum of nearest_distance in item order.
    double total() const;
};

}  // namespace lacuna
