/*
 * Measures items against given centroids in two ways that share one path. Both entry points return
 * the status of check_centroids before any output is written, then hand over_items two callbacks:
 * one picks the buffer for an item's distances, the other receives the distances.
 */
#include "partition/centroid_assignment.h"

#include <cmath>

#include "numeric/measure_codes.h"
#include "partition/centroid_item_sweep.h"

namespace lacuna {

Status check_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                       char metric) {
    // Zero items pass, while zero clusters fail, so least_distance has an entry 0 to start from.
    if (!is_measure_code(metric) || cluster_count < 1 || items.feature_count() < 1 ||
        items.item_count() < 0) {
        return Status::bad_input;
    }
    for (int j = 0; j < cluster_count; ++j) {
        bool any = false;
        for (int f = 0; f < items.feature_count() && !any; ++f) any = centroids.present(j, f);
        if (!any) return Status::bad_input;
    }
    return Status::ok;
}

int least_distance(const double* d, int count) {
    int least = 0;
    for (int j = 1; j < count; ++j) {
        // Comparisons with NaN are false, so a leading NaN would stay without the second test. For
        // NaN, 3, 2, 2 the index goes 0, 1, 2 and stays at 2 on the tie.
        const bool closer = d[j] < d[least] || (std::isnan(d[least]) && !std::isnan(d[j]));
        least = closer ? j : least;
    }
    return least;
}

Status distances_to_centroids(const ItemView& items, const ItemView& centroids,
                              int cluster_count, char metric, const double* weights,
                              double** distances) {
    const Status checked = check_centroids(items, centroids, cluster_count, metric);
    if (checked != Status::ok) return checked;
    // Distances go straight into the caller's rows, leaving the second callback nothing to do.
    return over_items(
        items, centroids, cluster_count, metric, weights,
        [&](int i, double*) { return distances[i]; }, [](int, const double*) {});
}

Status nearest_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                         char metric, const double* weights, int* cluster_ids,
                         double* distances) {
    const Status checked = check_centroids(items, centroids, cluster_count, metric);
    if (checked != Status::ok) return checked;
    return over_items(
        items, centroids, cluster_count, metric, weights, [](int, double* own) { return own; },
        [&](int i, const double* d) {
            const int least = least_distance(d, cluster_count);
            cluster_ids[i] = least;
            // When every distance is NaN, this stores NaN beside cluster 0.
            distances[i] = d[least];
        });
}

}  // namespace lacuna
