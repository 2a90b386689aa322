#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "partition/kept_members.h"

namespace {

using lacuna::KeptMembers;

// What listing afresh gives: each cluster's members in ascending order.
std::vector<std::vector<int>> members_of(const std::vector<int>& ids, int clusters) {
    std::vector<std::vector<int>> lists(clusters);
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) lists[ids[i]].push_back(i);
    return lists;
}

std::vector<int> sizes_of(const std::vector<int>& ids, int clusters) {
    std::vector<int> sizes(clusters, 0);
    for (int id : ids) sizes[id] += 1;
    return sizes;
}

void expect_lists(const KeptMembers& kept, const std::vector<int>& ids, int clusters) {
    const auto want = members_of(ids, clusters);
    for (int j = 0; j < clusters; ++j) {
        ASSERT_EQ(kept.size(j), static_cast<int>(want[j].size())) << "cluster " << j;
        EXPECT_EQ(std::vector<int>(kept.of(j), kept.of(j) + kept.size(j)), want[j])
            << "cluster " << j;
    }
}

// Steps of a few moves each, then one that moves most items (a pass's
// first steps): after each the lists are those of the assignment, or they
// lapse (a list outgrew its room) and are listed afresh.
TEST(KeptMembers, FollowsTheMovesStepByStep) {
    constexpr int kItems = 500, kClusters = 5;
    std::mt19937 rng(7);
    std::vector<int> ids(kItems);
    for (int& id : ids) id = static_cast<int>(rng() % kClusters);
    KeptMembers kept(kClusters, kItems);
    ASSERT_TRUE(kept.ok());
    kept.list_afresh(ids.data(), sizes_of(ids, kClusters).data());
    ASSERT_TRUE(kept.kept());
    int lapsed = 0;
    for (int step = 0; step < 40; ++step) {
        // Percent of the items that move: few, most at once, then a third
        // of them a step, all into cluster 0.
        const int share = step < 30 ? 3 : step == 30 ? 90 : 30;
        for (int i = 0; i < kItems; ++i) {
            if (static_cast<int>(rng() % 100) >= share) continue;
            const int to = step >= 31 ? 0 : static_cast<int>(rng() % kClusters);
            if (to == ids[i]) continue;
            kept.note_move(i, ids[i]);
            ids[i] = to;
        }
        const std::vector<int> sizes = sizes_of(ids, kClusters);
        if (!kept.bring_up_to_date(ids.data(), sizes.data())) {
            ++lapsed;
            kept.list_afresh(ids.data(), sizes.data());
        }
        ASSERT_TRUE(kept.kept());
        expect_lists(kept, ids, kClusters);
    }
    // Everything crowding into cluster 0 outgrows its room at least once.
    EXPECT_GT(lapsed, 0);
}

// An item noted twice (two steps' moves, or one moving back) cannot be
// merged from one note each: the lists lapse rather than go wrong.
TEST(KeptMembers, LapsesWhenAnItemMovesTwice) {
    std::vector<int> ids = {0, 1, 0, 1, 0, 1};
    const std::vector<int> sizes = {3, 3};
    KeptMembers kept(2, 6);
    kept.list_afresh(ids.data(), sizes.data());
    kept.note_move(2, 0);
    ids[2] = 1;
    kept.note_move(2, 1);
    ids[2] = 0;
    EXPECT_FALSE(kept.bring_up_to_date(ids.data(), sizes.data()));
    EXPECT_FALSE(kept.kept());

    // Sizes that disagree with the moves lapse too.
    kept.list_afresh(ids.data(), sizes.data());
    kept.note_move(1, 1);
    ids[1] = 0;
    EXPECT_FALSE(kept.bring_up_to_date(ids.data(), sizes.data()));
}

}  // namespace
