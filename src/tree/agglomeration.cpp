#include "tree/agglomeration.h"

namespace lacuna {

SlotPair find_closest_pair(int slot_count, double* const* distances) {
    SlotPair best{1, 0, distances[1][0]};
    for (int q = 1; q < slot_count; ++q) {
        const double* row = distances[q];
        for (int p = 0; p < q; ++p) {
            if (row[p] < best.distance) best = SlotPair{q, p, row[p]};
        }
    }
    return best;
}

void move_last_slot_distances(double* const* distances, int target, int last) {
    if (target == last) return;
    for (int j = 0; j < target; ++j) distances[target][j] = distances[last][j];
    for (int j = target + 1; j < last; ++j) distances[j][target] = distances[last][j];
}

}  // namespace lacuna
