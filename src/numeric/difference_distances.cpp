// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have.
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

}  // namespace lacuna
