// The passes of a k-means or k-medians call run side by side on threads.
//
// Passes are independent once their random starts are drawn, and only the
// starts use the generator.  So each thread keeps a workspace of its own
// and takes the passes one after another: the starts are drawn in pass
// order (pass q waits until q - 1 has drawn), and the outcomes are offered
// to the best partition in pass order too.  The generator, the partition,
// its total and its count are those of the passes taken one by one.
#pragma once

#include <cstddef>
#include <memory>

#include "runtime/progress_counters.h"
#include "partition/kcluster_passes.h"

namespace lacuna {

class PassesSideBySide {
public:
    // Workspaces for up to `threads` passes at once (fewer where memory is
    // short), each pass splitting its steps over its share of the threads;
    // ok() when at least two could be had.
    PassesSideBySide(const KclusterProblem& problem, char metric, const double* weights,
                     ManyPath path, std::size_t threads);
    bool ok() const { return workspace_count_ >= 2 && order_.ok(); }

    // Runs every pass; the best partition into cluster_ids (all zero on
    // entry), its total into *error; returns how many passes reached it.
    int run(int* cluster_ids, double* error);

private:
    const KclusterProblem& problem_;
    std::unique_ptr<std::unique_ptr<KclusterWorkspace>[]> workspaces_;
    std::size_t workspace_count_ = 0;
    // How many starts are drawn, and how many outcomes offered.
    ProgressCounters order_{2};
};

}  // namespace lacuna
