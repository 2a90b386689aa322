// The scratch of the starts other than the random assignment (see
// kcluster_start.h): the k-means++ seeding and its uniforms, or each
// item's distance to the centroid it starts in.
#pragma once

#include "partition/kcluster_start.h"
#include "partition/kmeans_plus_plus.h"
#include "partition/seeding_bounds.h"
#include "runtime/scratch.h"

namespace lacuna {

class StartScratch {
public:
    // What a start of `kind` needs, for item_count items in cluster_count
    // clusters; false when its memory is short.
    bool take(StartKind kind, int item_count, int cluster_count);

    KmeansPlusPlus& seeding() { return seeding_; }
    // The pruning of the seeding's sweeps (seeding_bounds.h), readied for
    // the call's items once.
    SeedingBounds& seeding_bounds() { return seeding_bounds_; }
    bool seeding_bounds_ready() const { return bounds_ready_; }
    void set_seeding_bounds_ready() { bounds_ready_ = true; }
    double* uniforms() { return uniforms_; }    // seeding_draws(k) of them
    double* distances() { return distances_; }  // one per item

private:
    KmeansPlusPlus seeding_;
    SeedingBounds seeding_bounds_;
    bool bounds_ready_ = false;
    Scratch<double> uniform_store_;
    Scratch<double> distance_store_;
    double* uniforms_ = nullptr;
    double* distances_ = nullptr;
};

}  // namespace lacuna
