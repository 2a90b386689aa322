#include "partition/kcluster_passes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "frame/scratch.h"
#include "numeric/distance.h"
#include "numeric/distances_to_many.h"
#include "numeric/random.h"
#include "partition/cluster_centroids.h"
#include "partition/cycle_watch.h"

namespace lacuna {

namespace {

using CentroidRoutine = void (*)(const KclusterProblem&,
                                 const KclusterWorkspace&);

void mean_centroids(const KclusterProblem& p, const KclusterWorkspace& w) {
    cluster_means(p.cluster_count, p.rows, p.columns, p.data, p.mask,
                  w.trial_ids, w.centroids, w.centroid_mask, p.transpose);
}

void median_centroids(const KclusterProblem& p, const KclusterWorkspace& w) {
    cluster_medians(p.cluster_count, p.rows, p.columns, p.data, p.mask,
                    w.trial_ids, w.centroids, w.centroid_mask, p.transpose,
                    w.median_scratch);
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

// An item's distances to every centroid in one sweep, when the measure
// allows it and memory was found (sweep null otherwise).
struct CentroidDistances {
    const DistancesToMany* sweep;
    double* distances;
};

// Iterates one pass from the assignment in trial_ids until the total stops
// falling or the assignment comes back to a saved one; returns the total
// of the last step.  An item alone in its cluster never moves (so no
// cluster empties) and adds nothing to the total; an item moves as soon
// as a strictly closer centroid turns up.
double iterate_pass(const KclusterProblem& p, const KclusterWorkspace& w,
                    CentroidRoutine compute_centroids, DistanceFunction distance,
                    CentroidDistances nearby, int* saved_ids, int item_count,
                    int feature_count) {
    int* const ids = w.trial_ids;
    int* const sizes = w.cluster_sizes;
    for (int j = 0; j < p.cluster_count; ++j) sizes[j] = 0;
    for (int i = 0; i < item_count; ++i) sizes[ids[i]] += 1;

    CycleWatch watch(saved_ids, ids, item_count);
    double previous_total = DBL_MAX;
    for (;;) {
        double total = 0.0;
        watch.start_step();
        compute_centroids(p, w);
        for (int i = 0; i < item_count; ++i) {
            const int own = ids[i];
            if (sizes[own] == 1) continue;
            // The centroids stay put while the items move, so the item's
            // distances to all of them can be had before the comparisons.
            if (nearby.sweep != nullptr) {
                nearby.sweep->compute(feature_count, p.data, w.centroids,
                                      p.mask, w.centroid_mask, p.weights, i,
                                      p.cluster_count, p.transpose,
                                      nearby.distances);
            }
            // A NaN is taken from the measure itself: which of two NaNs an
            // addition passes on depends on the order of its operands in
            // the machine code, which the sweep may not share.
            const auto distance_to = [&](int j) {
                if (nearby.sweep != nullptr && !std::isnan(nearby.distances[j])) {
                    return nearby.distances[j];
                }
                return distance(feature_count, p.data, w.centroids, p.mask,
                                w.centroid_mask, p.weights, i, j, p.transpose);
            };
            double best = distance_to(own);
            for (int j = 0; j < p.cluster_count; ++j) {
                if (j == own) continue;
                const double d = distance_to(j);
                if (best > d) {
                    sizes[ids[i]] -= 1;
                    sizes[j] += 1;
                    ids[i] = j;
                    best = d;
                }
            }
            total += best;
        }
        // A total that did not fall ends the pass; so does a NaN total,
        // which compares as neither larger nor smaller and would otherwise
        // keep the pass going until the assignment happened to repeat.
        if (!(total < previous_total)) return total;
        if (watch.back_at_saved()) return total;
        previous_total = total;
    }
}

int run_passes(const KclusterProblem& p, const KclusterWorkspace& w,
               CentroidRoutine compute_centroids, int* cluster_ids,
               double* error) {
    const DistanceFunction distance = select_metric(p.metric);
    const int item_count = p.transpose == 0 ? p.rows : p.columns;
    const int feature_count = p.transpose == 0 ? p.columns : p.rows;
    auto saved_ids = Scratch<int>::allocate_int(item_count);
    if (!saved_ids) return -1;
    // Without memory for the sweep, one distance at a time as before.
    const DistancesToMany sweep(p.one_distance_at_a_time ? 's' : p.metric,
                                p.cluster_count);
    auto distances = Scratch<double>::allocate_int(p.cluster_count);
    const CentroidDistances nearby{
        sweep.ok() && distances.ok() ? &sweep : nullptr, distances.get()};

    *error = DBL_MAX;
    int found = 1;
    int pass = 0;
    do {  // at least one pass, whatever passes says
        if (p.passes != 0) {
            random_assignment(p.cluster_count, item_count, w.trial_ids);
        }
        const double total =
            iterate_pass(p, w, compute_centroids, distance, nearby,
                         saved_ids.get(), item_count, feature_count);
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

}  // namespace

int kmeans_passes(const KclusterProblem& problem,
                  const KclusterWorkspace& workspace, int* cluster_ids,
                  double* error) {
    return run_passes(problem, workspace, mean_centroids, cluster_ids, error);
}

int kmedians_passes(const KclusterProblem& problem,
                    const KclusterWorkspace& workspace, int* cluster_ids,
                    double* error) {
    return run_passes(problem, workspace, median_centroids, cluster_ids,
                      error);
}

}  // namespace lacuna
