#include "partition/centroid_sums.h"

#include <cmath>
#include <cstddef>

#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "partition/centroid_assignment.h"
#include "partition/centroid_item_sweep.h"
#include "partition/nearest_centroid.h"

namespace lacuna {

namespace {

// The running sums of one call, cluster c's feature f at c * F + f.
struct Accumulators {
    Scratch<double> sums;
    Scratch<int> counts;
    Scratch<int> members;
    int features = 0;

    bool allocate(int cluster_count, int feature_count) {
        std::size_t cells = 0;
        if (!checked_bytes(static_cast<std::size_t>(cluster_count),
                           static_cast<std::size_t>(feature_count), cells)) {
            return false;
        }
        features = feature_count;
        sums = Scratch<double>::zeroed(cells);
        counts = Scratch<int>::zeroed(cells);
        members = Scratch<int>::zeroed(static_cast<std::size_t>(cluster_count));
        return sums && counts && members;
    }

    // Item i's present values into cluster c's sums.
    void add(const ItemView& items, int i, int c) {
        const std::size_t base = static_cast<std::size_t>(c) * static_cast<std::size_t>(features);
        double* const s = sums.get() + base;
        int* const n = counts.get() + base;
        if (items.items_are_rows()) {
            const double* const value = items.row(i);
            const int* const present = items.mask_row(i);
            for (int f = 0; f < features; ++f) {
                if (present[f] != 0) {
                    s[f] += value[f];
                    ++n[f];
                }
            }
        } else {
            for (int f = 0; f < features; ++f) {
                if (items.present(i, f)) {
                    s[f] += items.value(i, f);
                    ++n[f];
                }
            }
        }
        ++members.get()[c];
    }

    void write(const ClusterSumsOut& out, int cluster_count, bool items_are_rows) const {
        for (int c = 0; c < cluster_count; ++c) {
            const std::size_t base =
                static_cast<std::size_t>(c) * static_cast<std::size_t>(features);
            for (int f = 0; f < features; ++f) {
                double& sum = items_are_rows ? out.sums[c][f] : out.sums[f][c];
                int& count = items_are_rows ? out.present_counts[c][f] : out.present_counts[f][c];
                sum = sums.get()[base + f];
                count = counts.get()[base + f];
            }
            out.member_counts[c] = members.get()[c];
        }
    }
};

// row(i, d) for every item in ascending order, d its distances to the
// centroids packed four to a vector (numeric/panel_sweep.h), a NaN taken
// from the one-pair measure: the bits of DistanceMeasure::distances_to_many.
// False, before any row, when the measure has no packed form or its memory
// was short (speed only: the caller measures item by item).
template <class Row>
bool measure_packed(const ItemView& items, const ItemView& centroids, int k, char metric,
                    const double* weights, Row&& row) {
    const DistanceMeasure measure(metric, weights, items.feature_count(), 0);
    if (!measure.ok() || !has_sweep(measure.kind())) return false;
    PanelSweep panels(measure.kind(), weights, items.feature_count(), k);
    Scratch<double> d = Scratch<double>::allocate(static_cast<std::size_t>(k));
    if (!panels.ok() || !d) return false;
    panels.pack(centroids, k);
    const LaneSet lanes = active_lane_set();
    for (int i = 0; i < items.item_count(); ++i) {
        panels.distances(items, i, k, d.get(), lanes);
        for (int j = 0; j < k; ++j) {
            if (std::isnan(d.get()[j])) d.get()[j] = measure(items, i, centroids, j);
        }
        row(i, d.get());
    }
    return true;
}

}  // namespace

Status nearest_centroid_sums(const ItemView& items, const ItemView& centroids,
                             int cluster_count, char metric, const double* weights,
                             const int* current_ids, int* cluster_ids, double* distances,
                             const ClusterSumsOut& out) {
    const Status checked = check_centroids(items, centroids, cluster_count, metric);
    if (checked != Status::ok) return checked;
    const int n = items.item_count();
    if (current_ids != nullptr) {
        for (int i = 0; i < n; ++i) {
            if (current_ids[i] < 0 || current_ids[i] >= cluster_count) return Status::bad_input;
        }
    }
    Accumulators totals;
    if (!totals.allocate(cluster_count, items.feature_count())) return Status::out_of_memory;
    const ItemView view = items.with_even_rows();
    const auto choose = [&](int i, const double* d) {
        if (current_ids == nullptr) {
            const int least = least_distance(d, cluster_count);
            return Nearest{least, d[least]};
        }
        return nearest_centroid(d, current_ids[i], cluster_count);
    };
    // One part: the sums follow the items as they are measured, while
    // their values are at hand.  Several: the parts measure side by side,
    // then one pass adds the items in order, so the sums are the same bits.
    const bool in_step = centroid_item_parts(static_cast<std::size_t>(n)) == 1;
    if (in_step && n > 0 && measure_packed(items, centroids, cluster_count, metric, weights,
                                           [&](int i, const double* d) {
                                               const Nearest found = choose(i, d);
                                               cluster_ids[i] = found.centroid;
                                               distances[i] = found.distance;
                                               totals.add(view, i, found.centroid);
                                           })) {
        totals.write(out, cluster_count, items.items_are_rows());
        return Status::ok;
    }
    const Status measured = over_items(
        items, centroids, cluster_count, metric, weights, [](int, double* own) { return own; },
        [&](int i, const double* d) {
            const Nearest found = choose(i, d);
            cluster_ids[i] = found.centroid;
            distances[i] = found.distance;
            if (in_step) totals.add(view, i, found.centroid);
        });
    if (measured != Status::ok) return measured;
    if (!in_step) {
        for (int i = 0; i < n; ++i) totals.add(view, i, cluster_ids[i]);
    }
    totals.write(out, cluster_count, items.items_are_rows());
    return Status::ok;
}

}  // namespace lacuna
