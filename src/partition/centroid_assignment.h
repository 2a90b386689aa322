// New items measured against given centroids: every item's distance to
// every centroid, and each item's nearest centroid.  The distances are
// those of the one-pair measure, item first, centroid second, and have the
// same bits for any thread count: each is formed on its own.
#pragma once

#include "runtime/status.h"
#include "numeric/item_view.h"

namespace lacuna {

// Host centroids as a view of the items' orientation: k rows of the
// features for items as rows, feature rows of k columns otherwise.
inline ItemView centroid_view(const ItemView& items, int cluster_count,
                              const double* const* centroids, const int* const* mask) {
    return items.items_are_rows()
               ? ItemView(cluster_count, items.feature_count(), centroids, mask, 0)
               : ItemView(items.feature_count(), cluster_count, centroids, mask, 1);
}

// The checks both routines make before they write: a known metric code,
// at least one cluster, at least one feature, and every centroid (of
// `centroids`, cluster_count items of the items' orientation) with a value
// present.
Status check_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                       char metric);

// The index of the least of d[0 .. count-1], the first of equal ones; a NaN
// loses to any number (0 when every one is a NaN).
int least_distance(const double* d, int count);

// distances[i][j]: item i to centroid j.
Status distances_to_centroids(const ItemView& items, const ItemView& centroids,
                              int cluster_count, char metric, const double* weights,
                              double** distances);

// cluster_ids[i] = least_distance of item i's distances; distances[i] that
// distance.
Status nearest_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                         char metric, const double* weights, int* cluster_ids,
                         double* distances);

}  // namespace lacuna
