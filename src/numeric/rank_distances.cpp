// One minus Spearman's rank correlation and one minus Kendall's tau-b, over
// the features both items have.  Neither uses the weights.
#include <cmath>
#include <cstdint>

#include "frame/scratch.h"
#include "numeric/distance.h"
#include "numeric/feature_pairs.h"
#include "numeric/order_statistics.h"

namespace lacuna {
namespace {

// Concordance counts over every unordered pair of shared features.  64-bit:
// a comparison over more than 65,536 features has more than 2^31 pairs.
struct PairCounts {
    bool any_pair = false;
    std::int64_t concordant = 0;
    std::int64_t discordant = 0;
    std::int64_t ties_x_only = 0;
    std::int64_t ties_y_only = 0;
};

template <class Layout>
PairCounts count_pairs(int n, const double* const* data1,
                       const double* const* data2, const int* const* mask1,
                       const int* const* mask2, int item1, int item2) {
    PairCounts c;
    for (int i = 0; i < n; ++i) {
        if (!Layout::present(mask1, item1, i) ||
            !Layout::present(mask2, item2, i)) {
            continue;
        }
        const double xi = Layout::value(data1, item1, i);
        const double yi = Layout::value(data2, item2, i);
        for (int j = 0; j < i; ++j) {
            if (!Layout::present(mask1, item1, j) ||
                !Layout::present(mask2, item2, j)) {
                continue;
            }
            const double xj = Layout::value(data1, item1, j);
            const double yj = Layout::value(data2, item2, j);
            c.any_pair = true;
            if ((xi < xj && yi < yj) || (xi > xj && yi > yj)) ++c.concordant;
            if ((xi < xj && yi > yj) || (xi > xj && yi < yj)) ++c.discordant;
            // Ordered comparisons: a value that is not a number equals
            // nothing, so `!=` holds for it.
            if (xi == xj) {
                if (yi != yj) ++c.ties_x_only;
            } else if (yi == yj) {
                ++c.ties_y_only;
            }
        }
    }
    return c;
}

}  // namespace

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
    const PairCounts c =
        transpose == 0
            ? count_pairs<RowItems>(n, data1, data2, mask1, mask2, item1, item2)
            : count_pairs<ColumnItems>(n, data1, data2, mask1, mask2, item1,
                                       item2);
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
