/*
 * Closes the gap a join leaves in the triangular matrix.
 */
#include "tree/agglomeration.h"

namespace lacuna {

void move_last_slot_distances(double* const* distances, int target, int last) {
    if (target == last) return;
    for (int j = 0; j < target; ++j) distances[target][j] = distances[last][j];
    // Slots above target hold the pair's distance in their own row.
    for (int j = target + 1; j < last; ++j) distances[j][target] = distances[last][j];
}

}  // namespace lacuna
