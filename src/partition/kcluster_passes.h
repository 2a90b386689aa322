// The pass loops of k-means and k-medians: repeated random starts (or one
// refinement of a given start), each iterated to a stable assignment, the
// best partition kept and the passes that reached it counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "runtime/scratch.h"
#include "numeric/distance_measure.h"
#include "numeric/item_view.h"
#include "numeric/panel_sweep.h"
#include "numeric/row_matrix.h"
#include "partition/kcluster_start.h"
#include "partition/kcluster_step.h"
#include "partition/kcluster_team.h"
#include "partition/kept_members.h"
#include "partition/member_lists.h"
#include "partition/kmeans_plus_plus.h"
#include "partition/single_move_scratch.h"
#include "partition/start_scratch.h"
#include "partition/step_total.h"

namespace lacuna {

enum class CentroidRule { mean, median };

struct KclusterProblem {
    int cluster_count;
    ItemView items;
    int passes;
    CentroidRule rule;
    KclusterStart start = {};  // how each pass starts
    // After each pass's Lloyd iteration, single-item moves (single_moves.h).
    bool single_moves = false;
};

// All the scratch of one call, taken at once, all or nothing.  trial_ids
// is the caller's cluster_ids itself when passes <= 1 (cluster_map then
// unused); median_scratch only for k-medians.
class KclusterWorkspace {
public:
    // `threads`: how many the steps of a pass may split their items over.
    KclusterWorkspace(const KclusterProblem& problem, char metric,
                      const double* weights, ManyPath path, int* cluster_ids,
                      std::size_t threads);

    bool ok() const { return ok_; }

    // The state below (see its comments), for the steps and starts to read
    // and write; the constructor takes it.
    int* trial_ids() { return trial_ids_; }
    const int* trial_ids() const { return trial_ids_; }
    double** centroids() { return centroids_; }
    int** centroid_mask() { return centroid_mask_; }
    int* cluster_sizes() { return cluster_sizes_; }
    int* cluster_map() { return cluster_map_; }
    int* saved_ids() { return saved_ids_; }
    double* median_scratch() { return median_scratch_; }
    double* distances() { return distances_; }
    unsigned char* recompute() { return recompute_; }
    unsigned char* complete_items() { return complete_items_; }
    // complete_items() is known and every entry is set.
    bool all_items_complete() const { return all_items_complete_; }
    const std::uint64_t* presence_words() const { return presence_words_; }
    int* cluster_list() { return lists_.cluster_list(); }
    int* member_list() { return lists_.member_list(); }
    const int** listed_members() { return lists_.listed_members(); }
    int* listed_sizes() { return lists_.listed_sizes(); }
    double* start_uniforms() { return start_.uniforms(); }
    double* start_distances() { return start_.distances(); }
    int* renumbered() { return moves_.renumbered(); }
    double* join_factors() { return moves_.join_factors(); }
    int* best_start() { return moves_.best_start(); }
    int* pass_start() { return moves_.pass_start(); }
    const int* member_list() const { return lists_.member_list(); }
    const DistanceMeasure& measure() const { return measure_; }
    const ItemView& centroid_items() const { return centroid_items_; }
    PanelSweep& centroid_panels() { return centroid_panels_; }
    const PanelSweep& centroid_panels() const { return centroid_panels_; }
    // The step's strategy, chosen once (kcluster_step.h).
    KclusterStep& step() { return step_; }
    const KclusterStep& step() const { return step_; }
    KclusterTeam& team() { return team_; }
    const KclusterTeam& team() const { return team_; }
    KeptMembers& kept_members() { return lists_.kept_members(); }
    const KeptMembers& kept_members() const { return lists_.kept_members(); }
    KmeansPlusPlus& seeding() { return start_.seeding(); }
    StartScratch& start_scratch() { return start_; }
    int listed_clusters() const { return lists_.listed_clusters(); }
    void set_listed_clusters(int listed) { lists_.set_listed_clusters(listed); }
    // The best pass's partition before its moves and this pass's trade places.
    void trade_starts() { moves_.trade_starts(); }

    // Fewer items per thread are not worth one.
    static constexpr int kItemsPerThread = 256;

private:
    int* trial_ids_ = nullptr;
    DistanceMeasure measure_;
    ItemView centroid_items_;  // the centroids, for the measure
    double** centroids_ = nullptr;
    int** centroid_mask_ = nullptr;
    int* cluster_sizes_ = nullptr;
    int* cluster_map_ = nullptr;
    int* saved_ids_ = nullptr;
    double* median_scratch_ = nullptr;
    double* distances_ = nullptr;  // an item's distances to every centroid
    // The centroids packed for the sweep, repacked at every step; not ok()
    // for Kendall, the pair-by-pair path or without its memory (the
    // measure's own sweep then serves).
    PanelSweep centroid_panels_;
    // recompute[j]: cluster j's membership changed since its centroid was
    // last computed (all of them at the start of a pass); the sweep path
    // updates just those centroids, the one-pair path all of them.
    unsigned char* recompute_ = nullptr;
    // complete_items[i] nonzero: item i has every feature (null when that
    // memory was short).
    unsigned char* complete_items_ = nullptr;
    bool all_items_complete_ = false;
    // With a gap somewhere, at most 64 features and items as rows: each
    // item's presence as bits, bit f for feature f (null otherwise).
    const std::uint64_t* presence_words_ = nullptr;
    // The call's team and its slots of scratch, for the steps, the starts
    // and the member sums (inactive for one thread).
    KclusterTeam team_;
    // The step's strategy and its state.
    KclusterStep step_;
    // The members' lists (member_lists.h).
    MemberLists lists_;
    // The scratch of the chosen start (taken by kcluster_take_start).
    StartScratch start_;
    // With single moves, their scratch (not taken otherwise).
    SingleMoveScratch moves_;

    void take_threads(const KclusterProblem& problem, std::size_t threads);

    Scratch<int> trial_store_;
    RowMatrix centroid_store_;
    Scratch<int> sizes_store_;
    Scratch<int> map_store_;
    Scratch<int> saved_store_;
    Scratch<double> median_store_;
    Scratch<double> distance_store_;
    Scratch<unsigned char> recompute_store_;
    Scratch<unsigned char> complete_store_;
    Scratch<std::uint64_t> presence_store_;

    bool ok_ = false;
};

// Item i's distances to centroids 0 .. count-1 (count <= k) of
// workspace.centroid_items, into d, the bits of the one-pair measure;
// through the packed centroids where they are packed (count of them),
// with `probe` the scratch of a thread of the team (null: the caller's).
void kcluster_item_distances(const KclusterProblem& problem, KclusterWorkspace& workspace,
                             int i, int count, PanelProbe* probe, double* d);

// The same for up to kBatchItems items known to have every feature, side
// by side: item u's distances at rows[u] (in the probe's scratch).  False,
// nothing written, where the packed centroids cannot take them together.
bool kcluster_complete_distances(const KclusterProblem& problem,
                                 KclusterWorkspace& workspace, const int* items,
                                 int item_count, int count, PanelProbe* probe, double** rows);
// The same for items that may lack features.
bool kcluster_gapped_distances(const KclusterProblem& problem, KclusterWorkspace& workspace,
                               const int* items, int item_count, int count, PanelProbe* probe,
                               double** rows);

// Readies the workspace for a pass from a new assignment in
// workspace.trial_ids: every centroid to be computed, nothing known of the
// items.  A new workspace is ready for its first pass.
void kcluster_start_pass(KclusterWorkspace& workspace, int cluster_count);

// One step of a pass on the assignment in workspace.trial_ids, whose
// cluster sizes are in workspace.cluster_sizes: the centroids, then every
// item, in ascending order, to its nearest centroid (an item alone in its
// cluster stays and adds nothing; an item moves as soon as a strictly
// closer centroid turns up).  Returns the step's total distance, valid
// until the step after next; *moved: whether any item moved.
StepTotal kcluster_step_total(const KclusterProblem& problem,
                              KclusterWorkspace& workspace, bool* moved);

// The same, the total's value.
double kcluster_step(const KclusterProblem& problem,
                     KclusterWorkspace& workspace);

// A step as kcluster_step_total takes it, through the workspace's
// strategy, with proof (see FallProof, StepOutcome; null: none wanted).
StepOutcome kcluster_step_outcome(const KclusterProblem& problem,
                                  KclusterWorkspace& workspace, FallProof* proof,
                                  bool* moved);

// The in-order total of every item's distance to its centroid now (no
// cluster down to one item), after a proved step.
double kcluster_exact_total(const KclusterProblem& problem,
                            KclusterWorkspace& workspace);

// Iterates one pass from the assignment in workspace.trial_ids until the
// total stops falling or the assignment comes back to a saved one;
// returns the total of the last step.
double kcluster_pass(const KclusterProblem& problem, KclusterWorkspace& workspace);

// Takes the outcome of pass `pass` (its assignment in workspace.trial_ids,
// its total) into the best partition so far: cluster_ids, its total in
// *error and the number of passes that reached it in *found.  The passes
// must be offered in their order, from 0.  True when it became the best.
bool kcluster_offer_pass(const KclusterProblem& problem, KclusterWorkspace& workspace,
                         int pass, double total, int* cluster_ids, double* error, int* found);

// Return the number of passes that reached the partition left in
// cluster_ids (its total in *error).
int kcluster_passes(const KclusterProblem& problem,
                    KclusterWorkspace& workspace, int* cluster_ids,
                    double* error);

}  // namespace lacuna
