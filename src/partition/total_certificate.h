// Proving that a k-means step's total fell without forming it.
//
// The total adds every item's computed distance to its centroid in item
// order.  Against the real distances of the same points, each computed
// distance is off by at most the measure's rounding (relative r, absolute
// a, see CentroidBounds), and the in-order sum of N of them by at most
// gamma(N) of their sum.  A step lowers the real sum S by what the update
// of the centroids gains (a cluster's members are nearer their mean) and
// by what the moved items gain; a lower bound G on that fall proves the
// computed total fell as soon as G exceeds what the roundings of two
// totals can take back, given an upper bound on S before the step.
#pragma once

#include <cmath>
#include <limits>

namespace lacuna {

struct TotalCertificate {
    int item_count;
    double relative;  // r
    double absolute;  // a
    double tiny;      // the absolute slack of an upper bound on a real distance

    double gamma() const {
        const double n = static_cast<double>(item_count) * 0x1p-53;
        return n / (1.0 - n);
    }

    // An upper bound on the real sum of the distances behind an in-order
    // total of N computed distances (infinite when the total is not a
    // number or is negative).
    double upper_sum(double total) const {
        if (!(total >= 0.0 && total <= std::numeric_limits<double>::max())) {
            return std::numeric_limits<double>::infinity();
        }
        // total >= (1 - gamma) sum of the computed distances, and each is at
        // least (real - tiny) / (1 + r)^2 - 2a.
        const double n = static_cast<double>(item_count);
        const double spread = (1.0 + relative) * (1.0 + relative);
        return (total / (1.0 - gamma()) + n * (2.0 * absolute + tiny)) * spread *
               (1.0 + 0x1p-48);
    }

    // A lower bound on how much an item's real distance fell when it moved
    // from a centroid at computed distance `own` to one at `found`.
    double move_gain(double own, double found) const {
        const double low = (own * (1.0 - relative) - absolute) * (1.0 - relative);
        const double high = (found * (1.0 + relative) + 2.0 * absolute) * (1.0 + relative) + tiny;
        return low * (1.0 - 0x1p-50) - high * (1.0 + 0x1p-50);
    }

    // Whether a fall of at least `gain` in the real sum, from at most
    // `upper` before the step, proves the computed total fell.  With
    // S' <= S - G the totals satisfy T' <= (1 + gamma)(S'(1 + r)^2/(1 - r)^2
    // ...) and T >= (1 - gamma)(S / (1 + r)^2 - N (2a + tiny)); the margin
    // below bounds the difference for r <= 1e-3.
    bool proves_fall(double gain, double upper) const {
        if (!(upper <= std::numeric_limits<double>::max()) || !(relative <= 1e-3)) return false;
        const double g = gamma();
        const double r = relative;
        const double n = static_cast<double>(item_count);
        const double margin =
            (upper * (2.0 * g + 4.0 * r + 4.0 * r * r) + n * (6.0 * absolute + 2.0 * tiny)) *
            1.01;
        return gain > margin;
    }
};

}  // namespace lacuna
