#include "partition/cluster_medoids.h"

#include <cfloat>
#include <cstddef>

#include "frame/parallel_for.h"
#include "partition/cluster_members.h"

namespace lacuna {

namespace {

// Fewer items than this are not worth a thread.
constexpr int kItemsForThreads = 512;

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
                     int* medoids, double* medoid_errors, ThreadTeam* team) {
    if (cluster_count <= 0) return;
    // A member's sum runs over its cluster mates alone, in the order the
    // scan over all items meets them.
    const ClusterMembers members(cluster_count, item_count, cluster_ids);
    if (!members.ok()) {
        cluster_medoids_by_scanning(cluster_count, item_count, distances,
                                    cluster_ids, medoids, medoid_errors);
        return;
    }
    for (int j = 0; j < cluster_count; ++j) medoid_errors[j] = DBL_MAX;
    // Members are visited in ascending item order within their cluster,
    // and the clusters' searches are independent, so cluster by cluster
    // (and clusters on different threads) gives each the sequence of
    // offers the scan gives it.
    const auto search = [&](int j) {
        const int* const mates = members.of(j);
        const int size = members.size(j);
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
    };
    if (team != nullptr && team->size() > 1 && cluster_count > 1) {
        team->run(static_cast<std::size_t>(cluster_count), team->size(),
                  [&](std::size_t begin, std::size_t end) noexcept {
                      for (std::size_t j = begin; j < end; ++j) search(static_cast<int>(j));
                  });
        return;
    }
    for (int j = 0; j < cluster_count; ++j) search(j);
}

std::size_t medoid_search_threads(int cluster_count, int item_count) {
    if (item_count < kItemsForThreads || cluster_count < 2) return 1;
    return part_count(static_cast<std::size_t>(cluster_count), configured_thread_count(), 1);
}

}  // namespace lacuna
