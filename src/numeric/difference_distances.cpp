// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have; and the same sums scaled
// to all features, as the peers' Euclidean and city-block distances.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {

// The mean measures start on a cache line and are kept opaque to the
// optimiser (noipa), so that the placement of their loops, and with it
// their speed, does not change with the code linked around them.
[[gnu::aligned(64)]] [[gnu::noipa]]
double euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return shared_feature_sums<SquaredDifferences>(x, i, y, j, c.weights).mean();
}

[[gnu::aligned(64)]] [[gnu::noipa]]
double cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return shared_feature_sums<AbsoluteDifferences>(x, i, y, j, c.weights).mean();
}

double scaled_sqeuclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                   const PairContext& c) {
    return shared_feature_sums<SquaredDifferences>(x, i, y, j, c.weights)
        .scaled(c.total_weight);
}

double scaled_euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c) {
    return std::sqrt(shared_feature_sums<SquaredDifferences>(x, i, y, j, c.weights)
                         .scaled(c.total_weight));
}

double scaled_cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c) {
    return shared_feature_sums<AbsoluteDifferences>(x, i, y, j, c.weights)
        .scaled(c.total_weight);
}

}  // namespace lacuna
