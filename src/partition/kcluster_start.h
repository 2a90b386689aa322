// How each pass of k-means or k-medians starts.  Every start ends in an
// assignment of the items to k non-empty clusters, from which the pass
// alternates centroids and reassignment as it always does:
// - the random assignment (each pass its own; a given assignment refined
//   when passes is 0);
// - greedy k-means++ seeding (kmeans_plus_plus.h): each item starts in the
//   cluster of its nearest seed;
// - the host's centroids: each item starts in the cluster of its nearest
//   centroid (one pass; there is nothing to draw).
// A start whose nearest rule leaves a cluster empty (seeds or centroids
// that no item is strictly nearest to) gives each such cluster, in
// ascending order, the item farthest from its own start among the
// clusters of two or more items (the first of equally far ones).
#pragma once

namespace lacuna {

enum class StartKind { random_assignment, kmeans_plus_plus, given_centroids };

struct KclusterStart {
    StartKind kind = StartKind::random_assignment;
    // given_centroids: k centroids in the data's orientation (k rows of the
    // features for items as rows, feature rows of k columns otherwise) and
    // their mask, each centroid with at least one value present.
    const double* const* centroids = nullptr;
    const int* const* centroid_mask = nullptr;
    // k-means++: whether the measure's values are squared distances already
    // (they are then the seeding weights; otherwise their squares are).
    bool measure_is_squared = false;
};

}  // namespace lacuna
