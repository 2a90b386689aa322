#include "partition/cluster_medoids.h"

#include <cfloat>
#include <cstddef>
#include <limits>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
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

// The medoid of one cluster, members mates[0 .. size) in ascending item
// order.  The scan adds member m's distances to its mates in ascending
// order and stops as soon as the running sum exceeds the best sum so far,
// T_m, so m wins iff no running sum exceeded T_m and T_m > its full sum.
// Here every member's full sum and largest running value are formed in one
// pass over the members' rows of the triangle, each distance read once:
// row r holds member r's distances to the mates before it, which begin its
// sum, and is, for each earlier member, its distance to r, which comes next
// in that member's sum (the rows before r have given it the mates before
// r).  The verdicts then go member by member, as the scan's offers do.
void search_cluster(const double* const* distances, const int* mates, int size,
                    double* sums, double* highest, int& medoid, double& medoid_error) {
    const auto add = [](double& sum, double& high, double d) {
        sum += d;
        // A NaN running sum compares false, as in the scan's test.
        if (sum > high) high = sum;
    };
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    int r = 0;
    // Four rows at a time: their own sums are four independent chains, and
    // each earlier member takes their distances in row order.
    for (; r + 4 <= size; r += 4) {
        const double* row[4];
        double sum[4], high[4];
        for (int t = 0; t < 4; ++t) {
            row[t] = distances[mates[r + t]];
            sum[t] = 0.0;
            high[t] = kNone;
        }
        for (int q = 0; q < r; ++q) {
            const int other = mates[q];
            double d[4];
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t) {
                d[t] = row[t][other];
                add(sum[t], high[t], d[t]);
            }
            double later = sums[q], later_high = highest[q];
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t) add(later, later_high, d[t]);
            sums[q] = later;
            highest[q] = later_high;
        }
        // Among the four: each row's distances to the ones before it end
        // its own part, then go to those members in row order.
        for (int t = 1; t < 4; ++t) {
            for (int u = 0; u < t; ++u) add(sum[t], high[t], row[t][mates[r + u]]);
        }
        for (int u = 0; u < 3; ++u) {
            for (int t = u + 1; t < 4; ++t) add(sum[u], high[u], row[t][mates[r + u]]);
        }
        for (int t = 0; t < 4; ++t) {
            sums[r + t] = sum[t];
            highest[r + t] = high[t];
        }
    }
    for (; r < size; ++r) {
        const double* row = distances[mates[r]];
        double sum = 0.0;
        double high = kNone;
        for (int q = 0; q < r; ++q) {
            const double d = row[mates[q]];
            add(sum, high, d);
            add(sums[q], highest[q], d);
        }
        sums[r] = sum;
        highest[r] = high;
    }
    for (int m = 0; m < size; ++m) {
        if (highest[m] > medoid_error) continue;
        if (medoid_error > sums[m]) {
            medoid_error = sums[m];
            medoid = mates[m];
        }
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
    auto sums = Scratch<double>::allocate_int(item_count);
    auto highest = Scratch<double>::allocate_int(item_count);
    if (!members.ok() || !sums || !highest) {
        cluster_medoids_by_scanning(cluster_count, item_count, distances,
                                    cluster_ids, medoids, medoid_errors);
        return;
    }
    for (int j = 0; j < cluster_count; ++j) medoid_errors[j] = DBL_MAX;
    // The clusters' searches are independent, so clusters on different
    // threads give each the offers the scan gives it.
    const auto search = [&](int j) {
        const std::ptrdiff_t at = members.of(j) - members.of(0);
        search_cluster(distances, members.of(j), members.size(j), sums.get() + at,
                       highest.get() + at, medoids[j], medoid_errors[j]);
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
