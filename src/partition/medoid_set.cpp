/*
 * Sorts the chosen medoids, then finds every item's nearest and second-nearest among them in one
 * scan per item. The total just adds up the stored nearest distances, so it is as current as they
 * are.
 */
#include "partition/medoid_set.h"

#include <algorithm>
#include <limits>

namespace lacuna {

void MedoidSet::settle(const TriangleDistances& d) {
    std::sort(medoids, medoids + cluster_count);
    for (int i = 0; i < item_count; ++i) slot_of[i] = -1;
    // Comes after the sort, so that slots number the medoids in ascending item order, and after
    // the clearing, which would wipe these entries.
    for (int s = 0; s < cluster_count; ++s) slot_of[medoids[s]] = s;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (int i = 0; i < item_count; ++i) {
        const int own = slot_of[i];
        int best = own;
        double best_distance = own >= 0 ? 0.0 : infinity;
        double second = infinity;
        // Distances 5, 3, 4 to slots 0, 1, 2 give best 5, then best 3 with second 5, then second
        // 4.
        for (int s = 0; s < cluster_count; ++s) {
            if (s == own) continue;
            const double distance = d(i, medoids[s]);
            if (own >= 0) {  // a medoid stays with itself
                second = smaller(second, distance);
            } else if (best < 0) {  // the first medoid seen, whatever its distance
                best = s;
                best_distance = distance;
            } else if (distance < best_distance) {
                second = best_distance;
                best = s;
                best_distance = distance;
            } else {
                second = smaller(second, distance);
            }
        }
        nearest[i] = best;
        nearest_distance[i] = best_distance;
        second_distance[i] = second;
    }
}

double MedoidSet::total() const {
    double sum = 0.0;
    for (int i = 0; i < item_count; ++i) sum += nearest_distance[i];
    return sum;
}

}  // namespace lacuna
