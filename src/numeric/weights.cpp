#include "numeric/weights.h"

#include <cmath>
#include <cstring>

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"

namespace lacuna {

Scratch<double> compute_weights(int rows, int columns,
                                const double* const* data,
                                const int* const* mask, const double* weights,
                                int transpose, char metric, double cutoff,
                                double exponent) {
    const ItemView items(rows, columns, data, mask, transpose);
    const int item_count = items.item_count();
    const DistanceMeasure distance(metric, weights, items.feature_count());
    if (!distance.ok()) return Scratch<double>();
    Scratch<double> sums = Scratch<double>::zeroed_int(item_count);
    if (!sums) return sums;
    // Item i's distances to the earlier items in one sweep of the packed
    // items (the same bits as one at a time, which serves without the
    // memory for the panels).
    // (Without a pair nothing is measured, and no feature weight is read.)
    PanelSweep panels;
    if (item_count >= 2) {
        panels = PanelSweep(distance.kind(), weights, items.feature_count(), item_count);
    }
    Scratch<double> row;
    if (panels.ok()) row = Scratch<double>::allocate_int(item_count);
    const bool swept = panels.ok() && row.ok();
    if (swept) panels.pack(items, item_count);
    const LaneSet lanes = active_lane_set();
    for (int i = 0; i < item_count; ++i) {
        sums[i] += 1.0;  // every item counts itself once
        if (swept) {
            panels.distances(items, i, i, row.get(), lanes);
            for (int k = 0; k < i; ++k) {
                if (std::isnan(row[k])) row[k] = distance(items, i, items, k);
            }
        }
        for (int k = 0; k < i; ++k) {
            const double d = swept ? row[k] : distance(items, i, items, k);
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

Status replace_by_item_weights(int rows, int columns,
                               const double* const* data,
                               const int* const* mask, double* weights,
                               int transpose, char metric, double cutoff,
                               double exponent) {
    const Scratch<double> item_weights = compute_weights(
        rows, columns, data, mask, weights, transpose, metric, cutoff, exponent);
    if (!item_weights) return Status::out_of_memory;
    if (item_weights.size() > 0) {
        std::memcpy(weights, item_weights.get(),
                    item_weights.size() * sizeof(double));
    }
    return Status::ok;
}

}  // namespace lacuna
