#include "partition/cluster_medoids.h"

#include <cfloat>
#include <cstddef>

#include "frame/scratch.h"

namespace lacuna {

namespace {

double between(const double* const* distances, int a, int b) {
    return a > b ? distances[a][b] : distances[b][a];
}

// Keeps member i as the medoid of `cluster` when its sum beats the best.
void offer(int i, int cluster, double sum, int* medoids, double* medoid_errors) {
    if (medoid_errors[cluster] > sum) {
        medoid_errors[cluster] = sum;
        medoids[cluster] = i;
    }
}

}  // namespace

void cluster_medoids_by_scanning(int cluster_count, int item_count,
                                 const double* const* distances,
                                 const int* cluster_ids, int* medoids,
                                 double* medoid_errors) {
    for (int j = 0; j < cluster_count; ++j) medoid_errors[j] = DBL_MAX;
    for (int i = 0; i < item_count; ++i) {
        const int cluster = cluster_ids[i];
        if (cluster < 0 || cluster >= cluster_count) continue;
        double sum = 0.0;
        for (int k = 0; k < item_count; ++k) {
            if (k == i || cluster_ids[k] != cluster) continue;
            sum += between(distances, i, k);
            // Already worse than the best member so far: i cannot win.
            if (sum > medoid_errors[cluster]) break;
        }
        offer(i, cluster, sum, medoids, medoid_errors);
    }
}

void cluster_medoids(int cluster_count, int item_count,
                     const double* const* distances, const int* cluster_ids,
                     int* medoids, double* medoid_errors) {
    if (cluster_count <= 0) return;
    // Each cluster's members in ascending order, listed once, so a member's
    // sum runs over its cluster mates alone, in the order the scan over all
    // items meets them.  The lists only save time: without their memory
    // the scan runs.
    auto members = Scratch<int>::allocate_int(item_count);
    auto first = Scratch<int>::zeroed(static_cast<std::size_t>(cluster_count) + 1);
    auto next = Scratch<int>::allocate_int(cluster_count);
    if (!members || !first || !next) {
        cluster_medoids_by_scanning(cluster_count, item_count, distances,
                                    cluster_ids, medoids, medoid_errors);
        return;
    }
    for (int j = 0; j < cluster_count; ++j) medoid_errors[j] = DBL_MAX;
    const auto in_range = [cluster_count](int id) { return id >= 0 && id < cluster_count; };
    for (int i = 0; i < item_count; ++i) {
        if (in_range(cluster_ids[i])) first[cluster_ids[i] + 1] += 1;
    }
    for (int j = 0; j < cluster_count; ++j) first[j + 1] += first[j];
    for (int j = 0; j < cluster_count; ++j) next[j] = first[j];
    for (int i = 0; i < item_count; ++i) {
        if (in_range(cluster_ids[i])) members[next[cluster_ids[i]]++] = i;
    }
    // Members are visited in ascending item order within their cluster,
    // and the clusters' searches are independent, so cluster by cluster
    // gives each the sequence of offers the scan gives it.
    for (int j = 0; j < cluster_count; ++j) {
        const int* const mates = members.get() + first[j];
        const int size = first[j + 1] - first[j];
        for (int m = 0; m < size; ++m) {
            const int i = mates[m];
            double sum = 0.0;
            for (int q = 0; q < size; ++q) {
                if (q == m) continue;
                sum += between(distances, i, mates[q]);
                if (sum > medoid_errors[j]) break;
            }
            offer(i, j, sum, medoids, medoid_errors);
        }
    }
}

}  // namespace lacuna
