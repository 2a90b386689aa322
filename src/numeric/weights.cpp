#include "numeric/weights.h"

#include <cmath>

#include "numeric/distance.h"

namespace lacuna {

Scratch<double> compute_weights(int rows, int columns,
                                const double* const* data,
                                const int* const* mask, const double* weights,
                                int transpose, char metric, double cutoff,
                                double exponent) {
    const int item_count = transpose ? columns : rows;
    const int feature_count = transpose ? rows : columns;
    const DistanceFunction distance = select_metric(metric);
    Scratch<double> sums = Scratch<double>::zeroed_int(item_count);
    if (!sums) return sums;
    for (int i = 0; i < item_count; ++i) {
        sums[i] += 1.0;  // every item counts itself once
        for (int k = 0; k < i; ++k) {
            const double d = distance(feature_count, data, data, mask, mask,
                                      weights, i, k, transpose);
            // Strict test: a distance that is not a number never counts.
            if (cutoff > d) {
                const double term = std::exp(exponent * std::log(1.0 - d / cutoff));
                sums[i] += term;
                sums[k] += term;
            }
        }
    }
    for (int j = 0; j < item_count; ++j) sums[j] = 1.0 / sums[j];
    return sums;
}

}  // namespace lacuna
