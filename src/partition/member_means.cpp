#include "partition/member_means.h"

#include <cstddef>

#include "numeric/lane_set.h"
#include "partition/partition_kernels.h"

namespace lacuna {

namespace {

// The piece's means and presence flags in place of its sums and counts.
void make_means(PieceSums& sums, int width) {
    for (int k = 0; k < width; ++k) {
        const int n = sums.count[k] + sums.whole;
        sums.sum[k] = n > 0 ? sums.sum[k] / n : 0.0;
        sums.count[k] = n > 0 ? 1 : 0;
    }
}

// The mean centroid of cluster j at features [first, stop) from its members
// listed in ascending order, a group of features (as many as fit in
// registers) per sweep over the members.
void mean_of_features(KclusterWorkspace& w, const ItemView& items, int j,
                      const int* member, int member_count, int first, int stop,
                      const PartitionKernels& kernels) {
    double* const centroid = w.centroids()[j];
    int* const flag = w.centroid_mask()[j];
    const int group = kernels.member_group;
    for (int start = first; start < stop; start += group) {
        const int width = stop - start < group ? stop - start : group;
        // The sums and counts wait in the centroid's own cells.
        PieceSums sums{centroid + start, flag + start, 0, w.presence_words(),
                       w.all_items_complete()};
        kernels.sum_members(items, w.complete_items(), member, member_count, start, width, sums);
        make_means(sums, width);
    }
}

// The mean centroids of clusters j[0] and j[1] at every feature, their
// sums side by side (kernels with sum_two_members only).
void mean_of_two(KclusterWorkspace& w, const ItemView& items, const int j[2],
                 const int* const member[2], const int member_count[2],
                 const PartitionKernels& kernels) {
    const int features = items.feature_count();
    const int group = kernels.paired_group;
    for (int start = 0; start < features; start += group) {
        const int width = features - start < group ? features - start : group;
        PieceSums sums[2] = {
            {w.centroids()[j[0]] + start, w.centroid_mask()[j[0]] + start, 0, w.presence_words(),
             w.all_items_complete()},
            {w.centroids()[j[1]] + start, w.centroid_mask()[j[1]] + start, 0, w.presence_words(),
             w.all_items_complete()}};
        kernels.sum_two_members(items, w.complete_items(), member, member_count, start, width,
                                sums);
        make_means(sums[0], width);
        make_means(sums[1], width);
    }
}

}  // namespace

bool cluster_means_from_members(const KclusterProblem& p, KclusterWorkspace& w,
                                const unsigned char* only) {
    const ItemView& items = p.items;
    w.set_listed_clusters(-1);
    KeptMembers& kept = w.kept_members();
    if (!kept.ok() || !items.items_are_rows()) return false;
    if (!kept.bring_up_to_date(w.trial_ids(), w.cluster_sizes())) {
        kept.list_afresh(w.trial_ids(), w.cluster_sizes());
    }
    // Lists that disagree with the sizes: the general routine serves.
    if (!kept.kept()) return false;
    const int k = p.cluster_count;
    int* const list = w.cluster_list();
    const int** const member_of = w.listed_members();
    int* const count_of = w.listed_sizes();
    int listed = 0;
    for (int j = 0; j < k; ++j) {
        if (only != nullptr && only[j] == 0) continue;
        list[listed] = j;
        member_of[listed] = kept.of(j);
        count_of[listed] = kept.size(j);
        ++listed;
    }
    w.set_listed_clusters(listed);
    if (listed == 0) return true;
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    const int features = items.feature_count();
    if (!w.team().active()) {
        int l = 0;
        // Two clusters at a time where the set can: one stream of member
        // rows leaves the memory idle between fetches.
        for (; kernels.sum_two_members != nullptr && l + 1 < listed; l += 2) {
            const int pair[2] = {list[l], list[l + 1]};
            const int* const member[2] = {member_of[l], member_of[l + 1]};
            const int member_count[2] = {count_of[l], count_of[l + 1]};
            mean_of_two(w, items, pair, member, member_count, kernels);
        }
        for (; l < listed; ++l) {
            mean_of_features(w, items, list[l], member_of[l], count_of[l], 0, features, kernels);
        }
        return true;
    }
    const bool split = static_cast<std::size_t>(listed) < w.team().size();
    const int group = split ? 8 : (features > 0 ? features : 1);
    const int groups = (features + group - 1) / group;
    const auto pieces = static_cast<std::size_t>(listed) * static_cast<std::size_t>(groups);
    w.team().run(pieces, pieces, [&](std::size_t begin, std::size_t end) noexcept {
        for (std::size_t piece = begin; piece < end; ++piece) {
            const auto l = static_cast<int>(piece / static_cast<std::size_t>(groups));
            const int first = static_cast<int>(piece % static_cast<std::size_t>(groups)) * group;
            const int stop = first + group < features ? first + group : features;
            mean_of_features(w, items, list[l], member_of[l], count_of[l], first, stop, kernels);
        }
    });
    return true;
}

}  // namespace lacuna
