// One minus Spearman's rank correlation and one minus Kendall's tau-b, over
// the features both items have.  Neither uses the weights.
#include <cmath>

#include "frame/scratch.h"
#include "numeric/distance.h"
#include "numeric/feature_pairs.h"
#include "numeric/kendall_counts.h"
#include "numeric/order_statistics.h"

namespace lacuna {

double spearman_distance(int n, const double* const* data1,
                         const double* const* data2, const int* const* mask1,
                         const int* const* mask2, const double* /*weights*/,
                         int item1, int item2, int transpose) {
    auto xs = Scratch<double>::allocate_int(n);
    if (!xs) return 0.0;
    auto ys = Scratch<double>::allocate_int(n);
    if (!ys) return 0.0;

    int m = 0;
    visit_shared_features(n, data1, data2, mask1, mask2, item1, item2,
                          transpose, [&](double x, double y, int) {
                              xs[m] = x;
                              ys[m] = y;
                              ++m;
                          });
    if (m == 0) return 0.0;

    auto rx = rank_values(m, xs.get());
    xs = Scratch<double>();
    if (!rx) return 0.0;
    auto ry = rank_values(m, ys.get());
    ys = Scratch<double>();
    if (!ry) return 0.0;

    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < m; ++i) {
        sxx += rx[i] * rx[i];
        syy += ry[i] * ry[i];
        sxy += ry[i] * rx[i];
    }

    // 0-based ranks with averaged ties always have the mean (m - 1) / 2.
    const double mean_rank = (m - 1) * 0.5;
    const double mean_rank_squared = mean_rank * mean_rank;
    const double dx = sxx / m - mean_rank_squared;
    const double dy = syy / m - mean_rank_squared;
    if (dx <= 0.0) return 1.0;
    if (dy <= 0.0) return 1.0;
    return 1.0 - (sxy / m - mean_rank_squared) / std::sqrt(dx * dy);
}

double kendall_distance(int n, const double* const* data1,
                        const double* const* data2, const int* const* mask1,
                        const int* const* mask2, const double* /*weights*/,
                        int item1, int item2, int transpose) {
    if (n < 1) return 0.0;
    const KendallCounts c = kendall_counts(n, data1, data2, mask1, mask2,
                                           item1, item2, transpose);
    if (!c.any_pair) return 0.0;

    const double nx =
        static_cast<double>(c.concordant + c.discordant + c.ties_x_only);
    const double ny =
        static_cast<double>(c.concordant + c.discordant + c.ties_y_only);
    if (nx == 0.0) return 1.0;
    if (ny == 0.0) return 1.0;
    const double score = static_cast<double>(c.concordant - c.discordant);
    return 1.0 - score / std::sqrt(ny * nx);
}

}  // namespace lacuna
