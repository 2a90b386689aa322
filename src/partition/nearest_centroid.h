// The reassignment rule of k-means and k-medians for one item.
#pragma once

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

}  // namespace lacuna
