// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have; and the same sums scaled
// to all features, as the peers' Euclidean and city-block distances.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {

// Both start on a cache line, so that the placement of their loops, and
// with it their speed, does not change with the code linked around them.
[[gnu::aligned(64)]]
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

[[gnu::aligned(64)]]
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
Sums shared_sums(int n, const double* const* data1, const double* const* data2,
                 const int* const* mask1, const int* const* mask2,
                 const double* weights, int item1, int item2, int transpose) {
    Sums s;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              s.add(x, y, weights[k]);
                          });
    return s;
}

}  // namespace

double scaled_sqeuclidean_distance(int n, const double* const* data1,
                                   const double* const* data2,
                                   const int* const* mask1,
                                   const int* const* mask2,
                                   const double* weights, double total_weight,
                                   int item1, int item2, int transpose) {
    return shared_sums<SquaredDifferences>(n, data1, data2, mask1, mask2, weights,
                                           item1, item2, transpose)
        .scaled(total_weight);
}

double scaled_euclidean_distance(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2,
                                 const double* weights, double total_weight,
                                 int item1, int item2, int transpose) {
    return std::sqrt(scaled_sqeuclidean_distance(n, data1, data2, mask1, mask2, weights,
                                                 total_weight, item1, item2, transpose));
}

double scaled_cityblock_distance(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2,
                                 const double* weights, double total_weight,
                                 int item1, int item2, int transpose) {
    return shared_sums<AbsoluteDifferences>(n, data1, data2, mask1, mask2, weights,
                                            item1, item2, transpose)
        .scaled(total_weight);
}

}  // namespace lacuna
