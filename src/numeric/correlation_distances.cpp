// One minus the weighted Pearson and uncentred correlations, plain and
// absolute.  All sums are gathered in one pass over the shared features.
#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {

// Each starts on a cache line and is kept opaque to the optimiser (noipa),
// so that the placement of its loop, and with it its speed, does not
// change with the code linked around it.
[[gnu::aligned(64)]] [[gnu::noipa]]
double pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                        const PairContext& c) {
    return pearson_from(shared_feature_sums<WeightedMoments>(x, i, y, j, c.weights), false);
}

[[gnu::aligned(64)]] [[gnu::noipa]]
double abs_pearson_distance(const ItemView& x, int i, const ItemView& y, int j,
                            const PairContext& c) {
    return pearson_from(shared_feature_sums<WeightedMoments>(x, i, y, j, c.weights), true);
}

[[gnu::aligned(64)]] [[gnu::noipa]]
double uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                           const PairContext& c) {
    return uncentered_from(shared_feature_sums<UncenteredSums>(x, i, y, j, c.weights), false);
}

[[gnu::aligned(64)]] [[gnu::noipa]]
double abs_uncentered_distance(const ItemView& x, int i, const ItemView& y, int j,
                               const PairContext& c) {
    return uncentered_from(shared_feature_sums<UncenteredSums>(x, i, y, j, c.weights), true);
}

}  // namespace lacuna
