// The reassignment rule of k-means and k-medians for one item.
#pragma once

#include "numeric/lane_set.h"

namespace lacuna {

// The centroid an item moves to when it is visited, and that distance: its
// own centroid's distance unless a later one in ascending order is strictly
// smaller, the first of the equally near.
struct Nearest {
    int centroid;
    double distance;
};

// d: the item's distances to the cluster_count centroids.
inline Nearest nearest_centroid(const double* d, int own, int cluster_count) {
    double best = d[own];
    int nearest = own;
    for (int j = 0; j < cluster_count; ++j) {
        const bool closer = j != own && best > d[j];
        best = closer ? d[j] : best;
        nearest = closer ? j : nearest;
    }
    return {nearest, best};
}

// nearest_centroid for four items at once, item u's distances at
// distances[u] and its own centroid own[u], into found[u]: under AVX2 the
// items share the lanes of one vector, each making its own comparisons in
// the order above, so the four chains of comparisons overlap.
void nearest_of_four(const double* const distances[4], const int own[4], int cluster_count,
                     Nearest found[4], LaneSet lanes);

}  // namespace lacuna
