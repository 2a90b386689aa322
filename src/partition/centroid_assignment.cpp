#include "partition/centroid_assignment.h"

#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include "frame/parallel_for.h"
#include "frame/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/measure_codes.h"

namespace lacuna {

namespace {

// Fewer items per thread are not worth one.
constexpr std::size_t kItemsPerThread = 256;

// row(i, d) for every item with d its distances to the centroids, at
// place(i, own): own is a part's room for k distances.  The items are cut
// into one part per thread, each part with a measure of its own.
template <class Place, class Row>
Status over_items(const ItemView& items, const ItemView& centroids, int k, char metric,
                  const double* weights, Place&& place, Row&& row) {
    const auto n = static_cast<std::size_t>(items.item_count());
    const std::size_t parts = part_count(n, configured_thread_count(), kItemsPerThread);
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

}  // namespace

Status check_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                       char metric) {
    if (!is_measure_code(metric) || cluster_count < 1 || items.feature_count() < 1 ||
        items.item_count() < 0) {
        return Status::bad_input;
    }
    for (int j = 0; j < cluster_count; ++j) {
        bool any = false;
        for (int f = 0; f < items.feature_count() && !any; ++f) any = centroids.present(j, f);
        if (!any) return Status::bad_input;
    }
    return Status::ok;
}

int least_distance(const double* d, int count) {
    int least = 0;
    for (int j = 1; j < count; ++j) {
        const bool closer = d[j] < d[least] || (std::isnan(d[least]) && !std::isnan(d[j]));
        least = closer ? j : least;
    }
    return least;
}

Status distances_to_centroids(const ItemView& items, const ItemView& centroids,
                              int cluster_count, char metric, const double* weights,
                              double** distances) {
    const Status checked = check_centroids(items, centroids, cluster_count, metric);
    if (checked != Status::ok) return checked;
    return over_items(
        items, centroids, cluster_count, metric, weights,
        [&](int i, double*) { return distances[i]; }, [](int, const double*) {});
}

Status nearest_centroids(const ItemView& items, const ItemView& centroids, int cluster_count,
                         char metric, const double* weights, int* cluster_ids,
                         double* distances) {
    const Status checked = check_centroids(items, centroids, cluster_count, metric);
    if (checked != Status::ok) return checked;
    return over_items(
        items, centroids, cluster_count, metric, weights, [](int, double* own) { return own; },
        [&](int i, const double* d) {
            const int least = least_distance(d, cluster_count);
            cluster_ids[i] = least;
            distances[i] = d[least];
        });
}

}  // namespace lacuna
