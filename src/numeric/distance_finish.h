// The sums of the weighted measures, their terms formed by the pair terms
// (pair_terms.h) as every faster path forms them, and the closing formulas
// from the sums.  Shared by the one-pair measures and the
// one-item-against-many path, so both give the same bits.
#pragma once

#include <cmath>

#include "numeric/pair_terms.h"

namespace lacuna {

struct WeightedMoments {
    double weight = 0.0;  // sum of w
    double x = 0.0;       // sum of w*x
    double y = 0.0;       // sum of w*y
    double xy = 0.0;      // sum of (w*x)*y
    double xx = 0.0;      // sum of (w*x)*x
    double yy = 0.0;      // sum of (w*y)*y

    void add(double xv, double yv, double w) {
        weight += w;
        const double wx = ScalarLanes::weighted(w, xv);
        x += wx;
        const double wy = ScalarLanes::weighted(w, yv);
        y += wy;
        xy += ScalarLanes::product_term(wx, yv);
        xx += ScalarLanes::product_term(wx, xv);
        yy += ScalarLanes::product_term(wy, yv);
    }
};

// 1 - r, with r the centred correlation (its absolute value when `absolute`).
inline double pearson_from(const WeightedMoments& m, bool absolute) {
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

    void add(double xv, double yv, double w) {
        const double wx = ScalarLanes::weighted(w, xv);
        const double wy = ScalarLanes::weighted(w, yv);
        any = true;
        xy += ScalarLanes::product_term(wx, yv);
        xx += ScalarLanes::product_term(wx, xv);
        yy += ScalarLanes::product_term(wy, yv);
    }
};

inline bool negligible(double v) { return -1e-50 < v && v < 1e-50; }

inline double uncentered_from(const UncenteredSums& s, bool absolute) {
    if (!s.any) return 0.0;
    if (negligible(s.xx)) return 1.0;
    if (negligible(s.yy)) return 1.0;
    const double product = absolute ? std::fabs(s.xy) : s.xy;
    return 1.0 - product / std::sqrt(std::fabs(s.xx * s.yy));
}

// A sum over the shared features scaled to all of them, as R's dist
// scales it: (W / Wshared) * sum, 0 when nothing is shared.
inline double scaled_sum(double sum, double shared_weight, double total_weight) {
    return shared_weight == 0.0 ? 0.0 : (total_weight / shared_weight) * sum;
}

// The weighted sum of squared (Squared) or absolute differences over the
// shared features, and their weight Wshared.
template <bool Squared>
struct DifferenceSums {
    double sum = 0.0;
    double weight = 0.0;

    void add(double xv, double yv, double w) {
        sum += ScalarLanes::difference_term(ScalarLanes::difference(xv, yv), w, Squared);
        weight += w;
    }
    // The weighted mean, 0 when nothing is shared.
    double mean() const { return weight == 0.0 ? 0.0 : sum / weight; }
    // (W / Wshared) * sum: exactly the sum when every feature is shared.
    double scaled(double total_weight) const {
        return scaled_sum(sum, weight, total_weight);
    }
};

using SquaredDifferences = DifferenceSums<true>;
using AbsoluteDifferences = DifferenceSums<false>;

// 1 - Spearman's rho from the sums of the m pairs of ranks: rx*rx, ry*ry
// and ry*rx.  0-based ranks with averaged ties always have the mean
// (m - 1) / 2.
inline double spearman_from(double sxx, double syy, double sxy, int m) {
    const double mean_rank = (m - 1) * 0.5;
    const double mean_rank_squared = mean_rank * mean_rank;
    const double dx = sxx / m - mean_rank_squared;
    const double dy = syy / m - mean_rank_squared;
    if (dx <= 0.0) return 1.0;
    if (dy <= 0.0) return 1.0;
    return 1.0 - (sxy / m - mean_rank_squared) / std::sqrt(dx * dy);
}

// The same from the two lists of m ranks, the sums taken in list order.
inline double spearman_from_ranks(const double* rx, const double* ry, int m) {
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < m; ++i) {
        sxx += rx[i] * rx[i];
        syy += ry[i] * ry[i];
        sxy += ry[i] * rx[i];
    }
    return spearman_from(sxx, syy, sxy, m);
}

}  // namespace lacuna
