// The parts the k-means step strategies share (kcluster_step.h): the
// distances to the centroids, the centroids' update and the visits that
// move the items.
#pragma once

#include "numeric/lane_set.h"
#include "numeric/panel_sweep.h"
#include "partition/centroid_bounds.h"
#include "partition/found_nearest.h"
#include "partition/kcluster_passes.h"
#include "partition/nearest_centroid.h"
#include "partition/step_total.h"

namespace lacuna {

// Item i's distances to centroids 0 .. count-1 (-1: all of them), into d:
// from the packed centroids where they are packed (through `probe` on a
// thread of the team, null on the calling thread), a NaN taken from the
// one-pair measure.
void sweep_to_centroids(const KclusterProblem& p, KclusterWorkspace& w, int i,
                        PanelProbe* probe, double* d, LaneSet lanes,
                        bool known_complete = false, int count = -1);

// The distances of up to kBatchItems items, each known to have every
// feature, to centroids 0 .. centroids-1 (-1: all of them) at once: item
// u's at rows[u], in the scratch of `probe` (null: the calling thread's),
// a NaN taken from the one-pair measure.  False where the packed centroids
// cannot take them together.
bool sweep_complete_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                                 const int* items, int count, PanelProbe* probe,
                                 double** rows, LaneSet lanes, int centroids = -1);

// The same for up to kGappedBatchItems items that may lack features,
// against centroids that have every feature.
bool sweep_gapped_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                               const int* items, int count, PanelProbe* probe, double** rows,
                               LaneSet lanes);

// Where item i's visit moves it, found from the centroids alone: an item's
// own cluster does not change before the item is visited.  d: room for a
// distance per centroid.
inline Nearest visit_nearest(const KclusterProblem& p, KclusterWorkspace& w, int i,
                             PanelProbe* probe, double* d, LaneSet lanes) {
    sweep_to_centroids(p, w, i, probe, d, lanes);
    return nearest_centroid(d, w.trial_ids()[i], p.cluster_count);
}

// The distances the bounds search asks for: the packed centroids' sweep
// (through `probe` on a thread of the team, null on the calling thread)
// and the one-pair measure.
class StepDistances final : public CentroidDistances {
public:
    StepDistances(const KclusterProblem& p, KclusterWorkspace& w, PanelProbe* probe,
                  LaneSet lanes)
        : p_(p), w_(w), probe_(probe), lanes_(lanes) {}
    void all(int i, double* d, bool complete) override {
        sweep_to_centroids(p_, w_, i, probe_, d, lanes_, complete);
    }
    bool complete_group(const int* items, int count, double** rows) override {
        return sweep_complete_to_centroids(p_, w_, items, count, probe_, rows, lanes_);
    }
    bool gapped_group(const int* items, int count, double** rows) override {
        return sweep_gapped_to_centroids(p_, w_, items, count, probe_, rows, lanes_);
    }
    double pair(int i, int j) override { return w_.measure()(p_.items, i, w_.centroid_items(), j); }

private:
    const KclusterProblem& p_;
    KclusterWorkspace& w_;
    PanelProbe* probe_;
    LaneSet lanes_;
};

// The step's centroids, packed for the sweep; the bounds (null: none)
// told how they moved.  A centroid whose members are the same comes out
// the same: the sweep path updates only the others.
void update_centroids(const KclusterProblem& p, KclusterWorkspace& w, CentroidBounds* bounds);

// Moves item i to where its visit found it belongs, the bounds (null:
// none) told; true if it moved.
bool apply_visit(KclusterWorkspace& w, int i, Nearest n, CentroidBounds* bounds);

// The items visited in order, the total added as they go: each searched
// as it is visited (found null), or its found nearest centroid applied
// (where the found terms have no room of their own).  Ends the bounds'
// step.
double visit_in_order(const KclusterProblem& p, KclusterWorkspace& w, FoundNearest* found,
                      CentroidBounds* bounds, LaneSet lanes, bool* moved);

// The found nearest centroids applied in item order, each item's term
// kept in found.best() (+0.0 for an item that adds nothing) for the total
// to be formed in item order when asked.  Ends the bounds' step.
StepTotal apply_found_in_order(const KclusterProblem& p, KclusterWorkspace& w,
                               FoundNearest& found, CentroidBounds* bounds, bool* moved);

}  // namespace lacuna
