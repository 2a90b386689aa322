// The loop shared by the routines that measure items against given
// centroids: every item's distances to the k centroids, one part of the
// items per thread, each part with a measure of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <optional>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "runtime/status.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"

namespace lacuna {

// Fewer items per thread are not worth one.
constexpr std::size_t kCentroidItemsPerThread = 256;

// The parts over_items cuts `item_count` items into under the thread
// setting; 1 means row() is called for every item in ascending order on
// the calling thread.
inline std::size_t centroid_item_parts(std::size_t item_count) {
    return part_count(item_count, configured_thread_count(), kCentroidItemsPerThread);
}

// row(i, d) for every item with d its distances to the centroids, at
// place(i, own): own is a part's room for k distances.  All scratch is
// taken before the first call of place or row.
template <class Place, class Row>
Status over_items(const ItemView& items, const ItemView& centroids, int k, char metric,
                  const double* weights, Place&& place, Row&& row) {
    const auto n = static_cast<std::size_t>(items.item_count());
    const std::size_t parts = centroid_item_parts(n);
    std::unique_ptr<std::optional<DistanceMeasure>[]> measures(
        new (std::nothrow) std::optional<DistanceMeasure>[parts]);
    if (!measures) return Status::out_of_memory;
    for (std::size_t t = 0; t < parts; ++t) {
        measures[t].emplace(metric, weights, items.feature_count(), k);
        if (!measures[t]->ok()) return Status::out_of_memory;
    }
    std::size_t room_bytes = 0;
    if (!checked_bytes(parts, static_cast<std::size_t>(k), room_bytes)) {
        return Status::out_of_memory;
    }
    Scratch<double> room = Scratch<double>::allocate(room_bytes);
    if (!room) return Status::out_of_memory;
    const auto run_part = [&](std::size_t part) {
        const DistanceMeasure& measure = *measures[part];
        double* const own = room.get() + part * static_cast<std::size_t>(k);
        const std::size_t end = part_begin(n, parts, part + 1);
        for (std::size_t u = part_begin(n, parts, part); u < end; ++u) {
            const int i = static_cast<int>(u);
            double* const d = place(i, own);
            measure.distances_to_many(items, i, centroids, k, d);
            row(i, d);
        }
    };
    if (parts == 1) {
        run_part(0);
        return Status::ok;
    }
    ThreadTeam team(parts);
    // A smaller team than asked for: its members take the parts in turn.
    team.run(parts, parts, [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t part = begin; part < end; ++part) run_part(part);
    });
    return Status::ok;
}

}  // namespace lacuna
