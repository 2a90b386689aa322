#include "partition/kcluster_passes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "numeric/lane_set.h"
#include "numeric/random.h"
#include "partition/cluster_centroids.h"
#include "partition/cycle_watch.h"

namespace lacuna {

namespace {

void compute_centroids(const KclusterProblem& p, const KclusterWorkspace& w) {
    const ItemView& items = p.items;
    if (p.rule == CentroidRule::median) {
        cluster_medians(p.cluster_count, items.rows(), items.columns(),
                        items.data(), items.mask(), w.trial_ids, w.centroids,
                        w.centroid_mask, items.transpose(), w.median_scratch);
    } else {
        cluster_means(p.cluster_count, items.rows(), items.columns(),
                      items.data(), items.mask(), w.trial_ids, w.centroids,
                      w.centroid_mask, items.transpose());
    }
}

void copy_ids(int* to, const int* from, int count) {
    if (count > 0) {
        std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(int));
    }
}

// True when the two assignments group the items alike, whatever numbers
// the groups carry.  Both have every cluster non-empty, so a consistent
// map from best to current numbers is a renumbering.
bool same_partition(const int* best, const int* current, int item_count,
                    int* cluster_map, int cluster_count) {
    for (int j = 0; j < cluster_count; ++j) cluster_map[j] = -1;
    for (int i = 0; i < item_count; ++i) {
        int& mapped = cluster_map[best[i]];
        if (mapped == -1) {
            mapped = current[i];
        } else if (mapped != current[i]) {
            return false;
        }
    }
    return true;
}

// w.distances[j] = distance of item i to centroid j, from the packed
// centroids; a NaN is taken from the one-pair measure.
void distances_to_centroids(const KclusterProblem& p, const KclusterWorkspace& w,
                            int i, LaneSet lanes) {
    w.centroid_panels.distances(p.items, i, p.cluster_count, w.distances, lanes);
    for (int j = 0; j < p.cluster_count; ++j) {
        if (std::isnan(w.distances[j])) {
            w.distances[j] = w.measure(p.items, i, w.centroid_items, j);
        }
    }
}

// Iterates one pass from the assignment in trial_ids until the total stops
// falling or the assignment comes back to a saved one; returns the total
// of the last step.
double iterate_pass(const KclusterProblem& p, const KclusterWorkspace& w) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids;
    int* const sizes = w.cluster_sizes;
    for (int j = 0; j < p.cluster_count; ++j) sizes[j] = 0;
    for (int i = 0; i < item_count; ++i) sizes[ids[i]] += 1;

    CycleWatch watch(w.saved_ids, ids, item_count);
    double previous_total = DBL_MAX;
    for (;;) {
        watch.start_step();
        const double total = kcluster_step(p, w);
        // A total that did not fall ends the pass; so does a NaN total,
        // which compares as neither larger nor smaller and would otherwise
        // keep the pass going until the assignment happened to repeat.
        if (!(total < previous_total)) return total;
        if (watch.back_at_saved()) return total;
        previous_total = total;
    }
}

}  // namespace

namespace {

// The centroid item i moves to when it is visited, and that distance: its
// own centroid's distance unless a later one in ascending order is strictly
// smaller, the first of the equally near.
struct Nearest {
    int centroid;
    double distance;
};

Nearest nearest_centroid(const double* d, int own, int cluster_count) {
    double best = d[own];
    int nearest = own;
    for (int j = 0; j < cluster_count; ++j) {
        const bool closer = j != own && best > d[j];
        best = closer ? d[j] : best;
        nearest = closer ? j : nearest;
    }
    return {nearest, best};
}

// For items [first, end): their nearest centroids, item first + u's at
// w.block_nearest[u] and w.block_best[u], split over the team.  An item's
// own cluster does not change before the item is visited, so these are the
// values its visit would find; each piece works in a slot of scratch of
// its own.
void block_on_threads(const KclusterProblem& p, const KclusterWorkspace& w,
                      int first, int end, LaneSet lanes) {
    const auto count = static_cast<std::size_t>(end - first);
    const std::size_t parts = w.team->size();
    const auto k = static_cast<std::size_t>(p.cluster_count);
    w.team->run(count, parts, [&](std::size_t begin, std::size_t stop) noexcept {
        // A free slot of scratch: no more pieces run at once than the team
        // has threads, and there is a slot for each.
        std::size_t slot = 0;
        bool expected = false;
        while (!w.probe_busy[slot].compare_exchange_weak(
            expected, true, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = false;
            slot = slot + 1 < w.probe_count ? slot + 1 : 0;
        }
        PanelProbe& probe = w.probes[slot];
        double* const d = w.member_distances + slot * k;
        for (std::size_t u = begin; u < stop; ++u) {
            const int i = first + static_cast<int>(u);
            w.centroid_panels.distances(probe, p.items, i, p.cluster_count, d, lanes);
            for (int j = 0; j < p.cluster_count; ++j) {
                if (std::isnan(d[j])) d[j] = w.measure(p.items, i, w.centroid_items, j);
            }
            const Nearest n = nearest_centroid(d, w.trial_ids[i], p.cluster_count);
            w.block_nearest[u] = n.centroid;
            w.block_best[u] = n.distance;
        }
        w.probe_busy[slot].store(false, std::memory_order_release);
    });
}

}  // namespace

double kcluster_step(const KclusterProblem& p, const KclusterWorkspace& w) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids;
    int* const sizes = w.cluster_sizes;
    const LaneSet lanes = active_lane_set();
    double total = 0.0;
    compute_centroids(p, w);
    const bool packed = w.centroid_panels.ok();
    if (packed) w.centroid_panels.pack(w.centroid_items, p.cluster_count);
    // The centroids stay put while the items move, so an item's distances
    // to all of them can be had before its comparisons, and with threads
    // those of a whole block of items (a lone item's are not used).
    const bool threaded = packed && w.team != nullptr;
    const int block = threaded ? w.block_items : item_count;
    for (int first = 0; first < item_count; first += block) {
        const int end = item_count - first < block ? item_count : first + block;
        if (threaded) block_on_threads(p, w, first, end, lanes);
        for (int i = first; i < end; ++i) {
            const int own = ids[i];
            if (sizes[own] == 1) continue;
            Nearest n;
            if (threaded) {
                n = {w.block_nearest[i - first], w.block_best[i - first]};
            } else {
                if (packed) {
                    distances_to_centroids(p, w, i, lanes);
                } else {
                    w.measure.distances_to_many(p.items, i, w.centroid_items,
                                                p.cluster_count, w.distances);
                }
                n = nearest_centroid(w.distances, own, p.cluster_count);
            }
            // The item moves at each strictly closer centroid, in ascending
            // order; only where it ends counts (the sizes of the clusters it
            // passes through go up and down again).
            if (n.centroid != own) {
                sizes[own] -= 1;
                sizes[n.centroid] += 1;
                ids[i] = n.centroid;
            }
            total += n.distance;
        }
    }
    return total;
}

int kcluster_passes(const KclusterProblem& p, const KclusterWorkspace& w,
                    int* cluster_ids, double* error) {
    const int item_count = p.items.item_count();
    *error = DBL_MAX;
    int found = 1;
    int pass = 0;
    do {  // at least one pass, whatever passes says
        if (p.passes != 0) {
            random_assignment(p.cluster_count, item_count, w.trial_ids);
        }
        const double total = iterate_pass(p, w);
        if (p.passes <= 1) {
            // The caller's cluster_ids was the working assignment.
            *error = total;
            return 1;
        }
        if (pass == 0) {
            copy_ids(cluster_ids, w.trial_ids, item_count);
            *error = total;
            found = 1;
        } else if (same_partition(cluster_ids, w.trial_ids, item_count,
                                  w.cluster_map, p.cluster_count)) {
            found += 1;
        } else if (total < *error) {
            copy_ids(cluster_ids, w.trial_ids, item_count);
            *error = total;
            found = 1;
        }
    } while (++pass < p.passes);
    return found;
}

}  // namespace lacuna
