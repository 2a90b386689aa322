// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have; and the same sums scaled
// to all features, as the peers' Euclidean and city-block distances.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

template <class Sums>
[[gnu::always_inline]] inline Sums shared_sums(const ItemView& x, int i, const ItemView& y,
                                               int j, const double* weights) {
    Sums s;
    visit_shared_features(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(), i, j,
                          x.transpose(), [&](double a, double b, int k) {
                              s.add(a, b, weights[k]);
                          });
    return s;
}

}  // namespace

// Both start on a cache line, so that the placement of their loops, and
// with it their speed, does not change with the code linked around them.
[[gnu::aligned(64)]]
double euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return shared_sums<SquaredDifferences>(x, i, y, j, c.weights).mean();
}

[[gnu::aligned(64)]]
double cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return shared_sums<AbsoluteDifferences>(x, i, y, j, c.weights).mean();
}

double scaled_sqeuclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                   const PairContext& c) {
    return shared_sums<SquaredDifferences>(x, i, y, j, c.weights).scaled(c.total_weight);
}

double scaled_euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c) {
    return std::sqrt(
        shared_sums<SquaredDifferences>(x, i, y, j, c.weights).scaled(c.total_weight));
}

double scaled_cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                                 const PairContext& c) {
    return shared_sums<AbsoluteDifferences>(x, i, y, j, c.weights).scaled(c.total_weight);
}

}  // namespace lacuna
