// One minus the weighted Pearson and uncentred correlations, plain and
// absolute.  All sums are gathered in one pass over the shared features.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/distance_finish.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

template <class Sums>
Sums gather(int n, const double* const* data1, const double* const* data2,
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

double pearson_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* weights,
                        int item1, int item2, int transpose) {
    return pearson_from(gather<WeightedMoments>(n, data1, data2, mask1, mask2, weights,
                                    item1, item2, transpose),
                   false);
}

double abs_pearson_distance(int n, const double* const* data1,
                            const double* const* data2,
                            const int* const* mask1, const int* const* mask2,
                            const double* weights, int item1, int item2,
                            int transpose) {
    return pearson_from(gather<WeightedMoments>(n, data1, data2, mask1, mask2, weights,
                                    item1, item2, transpose),
                   true);
}

double uncentered_distance(int n, const double* const* data1,
                           const double* const* data2,
                           const int* const* mask1, const int* const* mask2,
                           const double* weights, int item1, int item2,
                           int transpose) {
    return uncentered_from(gather<UncenteredSums>(n, data1, data2, mask1, mask2, weights,
                                      item1, item2, transpose),
                      false);
}

double abs_uncentered_distance(int n, const double* const* data1,
                               const double* const* data2,
                               const int* const* mask1,
                               const int* const* mask2, const double* weights,
                               int item1, int item2, int transpose) {
    return uncentered_from(gather<UncenteredSums>(n, data1, data2, mask1, mask2, weights,
                                      item1, item2, transpose),
                      true);
}

}  // namespace lacuna
