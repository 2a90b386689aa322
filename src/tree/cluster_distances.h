// What the nearest-neighbour chain and the generic algorithm ask of the
// clusters they join (MatrixClusters, ProfileClusters): slots 0 .. n-1 of
// active clusters, their distances, a join into the kept slot and the move
// of the last slot into the absorbed one.
#pragma once

#include <concepts>

namespace lacuna {

template <class Clusters>
concept ClusterDistances = requires(Clusters& c, const Clusters& k, int s, double* out,
                                    double value) {
    // The distance between two different slots.
    { k.distance(s, s) } -> std::same_as<double>;
    // out[j] = distance(s, j) for j in [first, end), j != s.
    k.distances_from(s, s, s, out);
    // Slot `kept` becomes the joined cluster of (kept, absorbed) among the
    // first slot_count slots.
    c.join(s, s, s);
    // The last slot's cluster moves into slot `to`.
    c.move(s, s);
    // The height a join's distance is reported at.
    { Clusters::height(value) } -> std::same_as<double>;
};

}  // namespace lacuna
