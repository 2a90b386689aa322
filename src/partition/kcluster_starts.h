// The starts of kcluster_start.h as two steps of a pass: the draws, which
// passes make one after another in pass order (the generator is shared),
// and the rest, which passes side by side make at once.
#pragma once

#include "partition/kcluster_passes.h"

namespace lacuna {

// The scratch a start needs beyond the passes' own (none for the random
// assignment); false when memory ran out.
bool kcluster_take_start(const KclusterProblem& problem, KclusterWorkspace& workspace);

// Draws the pass's start from the generator: the whole random assignment
// into workspace.trial_ids; k-means++'s seeding_draws(k) uniforms; nothing
// for given centroids.
void kcluster_draw_start(const KclusterProblem& problem, KclusterWorkspace& workspace);

// Completes the start in workspace.trial_ids from its draws (nothing more
// for the random assignment).  Leaves the workspace's centroids as the
// start's scratch: the pass computes its own.
void kcluster_finish_start(const KclusterProblem& problem, KclusterWorkspace& workspace);

}  // namespace lacuna
