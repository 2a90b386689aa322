// The rows of a distance matrix one at a time, as every layout of it is
// filled: row i holds the distances of item i to items 0 .. i-1, item i
// the measure's first argument (the correlation measures are not bit for
// bit symmetric in their two items).
#pragma once

#include <cmath>

#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"

namespace lacuna {

// All items packed once when the measure sweeps; without the memory for
// that (or without a panel form), an empty sweep: rows then come from the
// measure's own sweep.
inline PanelSweep packed_items(const ItemView& items, const DistanceMeasure& measure) {
    PanelSweep panels;
    if (measure.path() == ManyPath::sweep) {
        panels = PanelSweep(measure.kind(), measure.weights(), items.feature_count(),
                            items.item_count());
        if (panels.ok()) panels.pack(items, items.item_count());
    }
    return panels;
}

// Whether rows are worth splitting over threads: with packed panels, or
// for Kendall, whose pairs cost enough on their own.
inline bool rows_split_over_threads(const DistanceMeasure& measure, const PanelSweep& panels) {
    return panels.ok() || measure.kind() == MeasureKind::kendall;
}

// Row i: from the packed panels when there are any (queried in `probe`,
// the sweep's own when null), every NaN from `measure`; otherwise from
// the measure's own sweep.
inline void fill_distance_row(const ItemView& items, const DistanceMeasure& measure,
                              const PanelSweep& panels, PanelProbe* probe, LaneSet lanes,
                              int i, double* row) {
    if (!panels.ok()) {
        measure.distances_to_many(items, i, items, i, row);
        return;
    }
    if (probe != nullptr) {
        panels.distances(*probe, items, i, i, row, lanes);
    } else {
        panels.distances(items, i, i, row, lanes);
    }
    for (int j = 0; j < i; ++j) {
        if (std::isnan(row[j])) row[j] = measure(items, i, items, j);
    }
}

}  // namespace lacuna
