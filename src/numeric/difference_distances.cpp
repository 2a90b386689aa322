// Weighted mean of squared differences (no square root) and of absolute
// differences, over the features both items have.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/feature_pairs.h"

namespace lacuna {

double euclidean_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose) {
    double sum = 0.0;
    double total_weight = 0.0;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              const double d = x - y;
                              sum += (weights[k] * d) * d;
                              total_weight += weights[k];
                          });
    if (total_weight == 0.0) return 0.0;
    return sum / total_weight;
}

double cityblock_distance(int n, const double* const* data1,
                          const double* const* data2, const int* const* mask1,
                          const int* const* mask2, const double* weights,
                          int item1, int item2, int transpose) {
    double sum = 0.0;
    double total_weight = 0.0;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              sum += std::fabs(x - y) * weights[k];
                              total_weight += weights[k];
                          });
    if (total_weight == 0.0) return 0.0;
    return sum / total_weight;
}

}  // namespace lacuna
