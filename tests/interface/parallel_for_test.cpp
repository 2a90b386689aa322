#include "runtime/parallel_for.h"
#include "runtime/progress_counters.h"
#include "runtime/thread_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using lacuna::parallel_for;
using lacuna::part_count;

// Every unit is visited exactly once, by pieces that tile [0, count) in
// contiguous, non-empty ranges, whatever the number of threads.
TEST(ParallelFor, PartsTileTheRangeOnce) {
    for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
        for (std::size_t parts : {1u, 2u, 7u, 64u}) {
            SCOPED_TRACE(testing::Message() << count << " units, " << parts << " parts");
            std::vector<std::atomic<int>> visits(count);
            std::mutex lock;
            std::vector<std::pair<std::size_t, std::size_t>> ranges;
            parallel_for(count, parts, [&](std::size_t begin, std::size_t end) noexcept {
                for (std::size_t u = begin; u < end; ++u) ++visits[u];
                std::lock_guard<std::mutex> guard(lock);
                ranges.emplace_back(begin, end);
            });
            for (std::size_t u = 0; u < count; ++u) EXPECT_EQ(visits[u], 1) << u;
            std::sort(ranges.begin(), ranges.end());
            std::size_t next = 0;
            for (const auto& [begin, end] : ranges) {
                EXPECT_EQ(begin, next);
                EXPECT_LT(begin, end);
                next = end;
            }
            EXPECT_EQ(next, count);
            if (parts <= 1) EXPECT_LE(ranges.size(), 1u);
        }
    }
}

// Pieces run on the helpers as well as on the caller, all finished and
// the helpers joined before the call returns.
TEST(ParallelFor, OtherPartsRunOnOtherThreadsAndAreJoined) {
    std::mutex lock;
    std::set<std::thread::id> ids;
    std::atomic<int> finished{0};
    parallel_for(7, 7, [&](std::size_t, std::size_t) noexcept {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard<std::mutex> guard(lock);
            ids.insert(std::this_thread::get_id());
        }
        ++finished;
    });
    EXPECT_EQ(finished, 7);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u);
    EXPECT_GT(ids.size(), 1u);
}

// A run by member calls the body once per member index, and bodies that
// wait on each other in a chain (member k on member k - 1, then all on the
// last) all finish, run after run.
TEST(ParallelFor, RunByMemberRunsEveryIndexOnceAndBodiesMayWaitOnEachOther) {
    for (std::size_t threads : {1u, 2u, 7u}) {
        lacuna::ThreadTeam team(threads);
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(testing::Message() << threads << " threads, round " << round);
            lacuna::ProgressCounters chain(team.size());
            ASSERT_TRUE(chain.ok());
            chain.reset(team.size());
            std::vector<std::atomic<int>> calls(team.size());
            std::atomic<std::size_t> reported_members{0};
            team.run_by_member([&](std::size_t member, std::size_t members) noexcept {
                reported_members = members;
                if (member != 0) chain.wait_for(member - 1, 1);
                ++calls[member];
                chain.advance(member, 1);
                chain.wait_for(members - 1, 1);
            });
            EXPECT_EQ(reported_members, team.size());
            for (std::size_t m = 0; m < team.size(); ++m) EXPECT_EQ(calls[m], 1) << m;
            // A plain run between runs by member still tiles its range.
            std::atomic<std::size_t> covered{0};
            team.run(100, 7, [&](std::size_t begin, std::size_t end) noexcept {
                covered += end - begin;
            });
            EXPECT_EQ(covered, 100u);
        }
    }
}

TEST(ParallelFor, PartCountHonoursThreadsAndMinimumPart) {
    EXPECT_EQ(part_count(1000, 1, 10), 1u);
    EXPECT_EQ(part_count(1000, 0, 10), 1u);
    EXPECT_EQ(part_count(1000, 7, 10), 7u);
    EXPECT_EQ(part_count(1000, 7, 400), 2u);
    EXPECT_EQ(part_count(1000, 7, 2000), 1u);
    EXPECT_EQ(part_count(0, 7, 1), 1u);
    EXPECT_EQ(part_count(5, 7, 0), 5u);
}

// The host's setting, read as a count of at least one.
TEST(ParallelFor, ConfiguredCountFollowsTheHostSetting) {
    const int before = lacuna::thread_count();
    lacuna::set_thread_count(1);
    EXPECT_EQ(lacuna::configured_thread_count(), 1u);
    lacuna::set_thread_count(7);
    EXPECT_EQ(lacuna::configured_thread_count(), 7u);
    lacuna::set_thread_count(before);
}

}  // namespace
