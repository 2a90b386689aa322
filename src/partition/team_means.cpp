/*
 * Recomputes mean centroids by a counting sort of the items into one member list per cluster, then
 * lets the team work through pieces, each a cluster and a range of its features. The lists are
 * complete before the team starts and are only read by it. Pieces write disjoint ranges of the
 * centroids and their mask, so they need no locking, and the split does not alter the order of any
 * sum.
 */
#include "partition/team_means.h"

#include <cstddef>

namespace lacuna {

namespace {

// The mean centroid of cluster j at features [first, stop), for items as
// rows, from its members listed in ascending order: cluster_means' sums,
// kept in registers for up to eight features, in the centroid's own row
// for more.
void mean_of_features(const KclusterProblem& p, const KclusterWorkspace& w, int j,
                      const int* member, int member_count, int first, int stop) {
    constexpr int kRegisters = 8;
    const int width = stop - first;
    double local_sum[kRegisters] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int local_count[kRegisters] = {0, 0, 0, 0, 0, 0, 0, 0};
    double* const sum = width <= kRegisters ? local_sum : w.centroids[j] + first;
    int* const count = width <= kRegisters ? local_count : w.centroid_mask[j] + first;
    if (width > kRegisters) {
        for (int k = 0; k < width; ++k) {
            sum[k] = 0.0;
            count[k] = 0;
        }
    }
    int whole = 0;
    for (int m = 0; m < member_count; ++m) {
        const int i = member[m];
        const double* const row = p.items.row(i) + first;
        if (w.complete_items != nullptr && w.complete_items[i] != 0) {
            for (int k = 0; k < width; ++k) sum[k] += row[k];
            // A complete item counts for every feature, so one increment replaces width of them;
            // with 5 complete members and 2 others that have feature k, n below is 7.
            whole += 1;
            continue;
        }
        const int* const present = p.items.mask_row(i) + first;
        for (int k = 0; k < width; ++k) {
            if (present[k] != 0) {
                sum[k] += row[k];
                count[k] += 1;
            }
        }
    }
    for (int k = 0; k < width; ++k) {
        const int n = count[k] + whole;
        // A feature no member has gets 0.0 and mask 0, which also avoids dividing by zero.
        w.centroids[j][first + k] = n > 0 ? sum[k] / n : 0.0;
        w.centroid_mask[j][first + k] = n > 0 ? 1 : 0;
    }
}

}  // namespace

bool cluster_means_on_team(const KclusterProblem& p, const KclusterWorkspace& w,
                           const unsigned char* only) {
    const ItemView& items = p.items;
    if (w.team == nullptr || w.cluster_list == nullptr || !items.items_are_rows()) return false;
    const int k = p.cluster_count;
    int* const list = w.cluster_list;
    // cluster_list holds three arrays end to end, 3k + 1 ints in all; start has one extra entry to
    // close the last list.
    int* const start = list + k;
    int* const next = start + k + 1;
    int listed = 0;
    int offset = 0;
    for (int j = 0; j < k; ++j) {
        // -1 marks a cluster that is not updated, so the fill below skips its items.
        next[j] = -1;
        if (only != nullptr && only[j] == 0) continue;
        list[listed] = j;
        start[listed++] = offset;
        next[j] = offset;
        offset += w.cluster_sizes[j];
    }
    // With sizes 3, 2, 4 and clusters 0 and 2 marked, list is 0, 2 and start is 0, 3, 7.
    start[listed] = offset;
    // The sizes count every item once, so the lists fit; should they not,
    // the general routine serves.
    if (offset > p.items.item_count()) return false;
    if (listed == 0) return true;
    const int* const ids = w.trial_ids;
    // Visiting items in ascending order is what leaves each member list ascending.
    for (int i = 0; i < p.items.item_count(); ++i) {
        if (next[ids[i]] >= 0) w.member_list[next[ids[i]]++] = i;
    }
    const int features = items.feature_count();
    const bool split = static_cast<std::size_t>(listed) < w.team->size();
    // Without features the group is 1, so the division below stays defined and gives no pieces.
    const int group = split ? 8 : (features > 0 ? features : 1);
    const int groups = (features + group - 1) / group;
    const auto pieces = static_cast<std::size_t>(listed) * static_cast<std::size_t>(groups);
    w.team->run(pieces, pieces, [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t piece = begin; piece < end; ++piece) {
            // With 20 features in groups of 8 there are 3 groups; piece 5 is listed cluster 1,
            // features 16 to 19.
            const auto l = static_cast<int>(piece / static_cast<std::size_t>(groups));
            const int first = static_cast<int>(piece % static_cast<std::size_t>(groups)) * group;
            const int stop = first + group < features ? first + group : features;
            mean_of_features(p, w, list[l], w.member_list + start[l],
                             start[l + 1] - start[l], first, stop);
        }
    });
    return true;
}

}  // namespace lacuna
