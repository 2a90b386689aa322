// One minus the weighted Pearson and uncentred correlations, plain and
// absolute.  All sums are gathered in one pass over the shared features.
#include <cmath>

#include "numeric/distance.h"
#include "numeric/feature_pairs.h"

namespace lacuna {
namespace {

struct WeightedMoments {
    double weight = 0.0;  // sum of w
    double x = 0.0;       // sum of w*x
    double y = 0.0;       // sum of w*y
    double xy = 0.0;      // sum of (w*x)*y
    double xx = 0.0;      // sum of (w*x)*x
    double yy = 0.0;      // sum of (w*y)*y
};

WeightedMoments weighted_moments(int n, const double* const* data1,
                                 const double* const* data2,
                                 const int* const* mask1,
                                 const int* const* mask2,
                                 const double* weights, int item1, int item2,
                                 int transpose) {
    WeightedMoments m;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              const double w = weights[k];
                              m.weight += w;
                              m.x += w * x;
                              m.y += w * y;
                              m.xy += (w * x) * y;
                              m.xx += (w * x) * x;
                              m.yy += (w * y) * y;
                          });
    return m;
}

// 1 - r, with r the centred correlation (its absolute value when `absolute`).
double pearson(const WeightedMoments& m, bool absolute) {
    if (m.weight == 0.0) return 0.0;
    const double dx = m.xx - (m.x * m.x) / m.weight;
    const double dy = m.yy - (m.y * m.y) / m.weight;
    if (dx <= 0.0) return 1.0;
    if (dy <= 0.0) return 1.0;
    double covariance = m.xy - (m.x * m.y) / m.weight;
    if (absolute) covariance = std::fabs(covariance);
    return 1.0 - covariance / std::sqrt(dx * dy);
}

struct UncenteredSums {
    bool any = false;  // at least one shared feature
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
};

UncenteredSums uncentered_sums(int n, const double* const* data1,
                               const double* const* data2,
                               const int* const* mask1,
                               const int* const* mask2, const double* weights,
                               int item1, int item2, int transpose) {
    UncenteredSums s;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int k) {
                              const double w = weights[k];
                              s.any = true;
                              s.xy += (w * x) * y;
                              s.xx += (w * x) * x;
                              s.yy += (w * y) * y;
                          });
    return s;
}

bool negligible(double v) { return -1e-50 < v && v < 1e-50; }

double uncentered(const UncenteredSums& s, bool absolute) {
    if (!s.any) return 0.0;
    if (negligible(s.xx)) return 1.0;
    if (negligible(s.yy)) return 1.0;
    const double product = absolute ? std::fabs(s.xy) : s.xy;
    return 1.0 - product / std::sqrt(std::fabs(s.xx * s.yy));
}

}  // namespace

double pearson_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* weights,
                        int item1, int item2, int transpose) {
    return pearson(weighted_moments(n, data1, data2, mask1, mask2, weights,
                                    item1, item2, transpose),
                   false);
}

double abs_pearson_distance(int n, const double* const* data1,
                            const double* const* data2,
                            const int* const* mask1, const int* const* mask2,
                            const double* weights, int item1, int item2,
                            int transpose) {
    return pearson(weighted_moments(n, data1, data2, mask1, mask2, weights,
                                    item1, item2, transpose),
                   true);
}

double uncentered_distance(int n, const double* const* data1,
                           const double* const* data2,
                           const int* const* mask1, const int* const* mask2,
                           const double* weights, int item1, int item2,
                           int transpose) {
    return uncentered(uncentered_sums(n, data1, data2, mask1, mask2, weights,
                                      item1, item2, transpose),
                      false);
}

double abs_uncentered_distance(int n, const double* const* data1,
                               const double* const* data2,
                               const int* const* mask1,
                               const int* const* mask2, const double* weights,
                               int item1, int item2, int transpose) {
    return uncentered(uncentered_sums(n, data1, data2, mask1, mask2, weights,
                                      item1, item2, transpose),
                      true);
}

}  // namespace lacuna
