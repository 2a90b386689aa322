// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have; and the same sums scaled
// to all features, as the peers' Euclidean and city-block distances.
//
// The mean measures' sums are functions of the raw matrices, called by the
// rows' one-pair functions below: kept opaque to the optimiser (noipa), so
// that their machine code, and with it their speed, is what it is without
// the views around them.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {

// Both start on a cache line, so that the placement of their loops, and
// with it their speed, does not change with the code linked around them.
[[gnu::aligned(64)]] [[gnu::noipa]]
double euclidean_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose) {
    SquaredDifferences s;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              s.add(x, y, weights[k]);
                          });
    return s.mean();
}

[[gnu::aligned(64)]] [[gnu::noipa]]
double cityblock_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose) {
    AbsoluteDifferences s;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              s.add(x, y, weights[k]);
                          });
    return s.mean();
}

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

double euclidean_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return euclidean_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                              c.weights, i, j, x.transpose());
}

double cityblock_distance(const ItemView& x, int i, const ItemView& y, int j,
                          const PairContext& c) {
    return cityblock_distance(x.feature_count(), x.data(), y.data(), x.mask(), y.mask(),
                              c.weights, i, j, x.transpose());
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
