/*
 * Builds one workspace per concurrent pass, then lets a thread team claim pass numbers from a
 * shared atomic counter. Two progress counters hand the start draws and the offers from pass to
 * pass in order, while the clustering work between them overlaps freely. With fewer than two
 * workspaces ok() stays false.
 */
#include "partition/passes_side_by_side.h"

#include <atomic>
#include <cfloat>
#include <new>

#include "runtime/parallel_for.h"
#include "partition/kcluster_starts.h"
#include "partition/single_moves.h"

namespace lacuna {

namespace {

// order_'s counters.
constexpr std::size_t kDrawn = 0;
constexpr std::size_t kOffered = 1;

// A workspace takes memory in proportion to the items (about 10 MB for
// 100,000 items and 8 clusters): beyond this many, the threads left over
// split the steps of each pass instead.
constexpr std::size_t kMostWorkspaces = 16;

}  // namespace

PassesSideBySide::PassesSideBySide(const KclusterProblem& problem, char metric,
                                   const double* weights, ManyPath path, std::size_t threads)
    : problem_(problem) {
    const std::size_t passes = static_cast<std::size_t>(problem.passes);
    std::size_t wanted = threads < passes ? threads : passes;
    if (wanted > kMostWorkspaces) wanted = kMostWorkspaces;
    if (wanted < 2) return;
    workspaces_.reset(new (std::nothrow) std::unique_ptr<KclusterWorkspace>[wanted]);
    if (!workspaces_) return;
    // Rounded down: 40 threads and 100 passes give 16 workspaces with a share of 2 each, and 8
    // threads stay idle.
    const std::size_t share = threads / wanted;
    for (std::size_t w = 0; w < wanted; ++w) {
        workspaces_[w].reset(new (std::nothrow)
                                 KclusterWorkspace(problem, metric, weights, path, nullptr, share));
        if (!workspaces_[w] || !workspaces_[w]->ok()) {
            // A failed workspace ends the loop, so those below workspace_count_ are all usable and
            // run() can index them without a check.
            workspaces_[w].reset();
            break;
        }
        workspace_count_ = w + 1;
    }
}

int PassesSideBySide::run(int* cluster_ids, double* error) {
    const KclusterProblem& p = problem_;
    ThreadTeam team(workspace_count_);
    ProgressCounters& order = order_;
    order.reset(2);
    std::atomic<long long> next_pass{0};
    *error = DBL_MAX;
    int found = 1;
    const auto take_passes = [&](KclusterWorkspace& w) {
        for (;;) {
            // Relaxed is enough, since the counter only hands out distinct numbers. They go out in
            // ascending order, so the pass waited for below has always been claimed already.
            const long long claimed = next_pass.fetch_add(1, std::memory_order_relaxed);
            if (claimed >= p.passes) return;
            const int pass = static_cast<int>(claimed);
            const auto at = static_cast<std::size_t>(pass);
            order.wait_for(kDrawn, at);
            kcluster_draw_start(p, w);
            order.advance(kDrawn, at + 1);
            kcluster_finish_start(p, w);
            double total = kcluster_pass(p, w);
            if (p.single_moves) total = kcluster_single_moves(p, w, total);
            // Offers write cluster_ids, error and found without a lock; taking turns here keeps
            // them to one thread at a time.
            order.wait_for(kOffered, at);
            kcluster_offer_pass(p, w, pass, total, cluster_ids, error, &found);
            order.advance(kOffered, at + 1);
        }
    };
    team.run_by_member([&](std::size_t member, std::size_t) noexcept {
        if (member < workspace_count_) take_passes(*workspaces_[member]);
    });
    return found;
}

}  // namespace lacuna
