// One step of a k-means or k-medians pass, taken by one of three
// strategies chosen once per call (KclusterStep::choose) from what the
// measure, the data, the memory and the threads allow.  Every strategy
// puts every item where the plain one does, with the same total, bit for
// bit: the centroids of the assignment, then every item, in ascending
// order, to its nearest centroid (an item alone in its cluster stays and
// adds nothing; an item moves as soon as a strictly closer centroid turns
// up).  Each strategy owns the state it keeps from step to step.
#pragma once

#include <limits>
#include <variant>

#include "partition/centroid_bounds.h"
#include "partition/found_nearest.h"
#include "partition/step_total.h"
#include "runtime/scratch.h"

namespace lacuna {

struct KclusterProblem;
class KclusterWorkspace;

// Where the members of moved centroids keep stale distances
// (CentroidBounds::allow_stale_own), a step's total is proved to fall
// instead of formed.  A pass carries an upper bound on the real sum of
// the last step's distances, and whether that step was proved.
struct FallProof {
    double upper = std::numeric_limits<double>::infinity();
    bool last_proved = false;
};

// A step's result: `proved`, the total fell and is not formed
// (KclusterStep::exact_total gives it while the centroids and the
// assignment stay); otherwise `total` holds it, and `before` the step
// before's total when that step was proved (NaN otherwise).
struct StepOutcome {
    StepTotal total;
    bool proved;
    double before;
};

// The assignment step of Lloyd (1982, "Least squares quantization in
// PCM") and Forgy (1965): each item searched against every centroid as it
// is visited and moved at once.  It keeps nothing from step to step.
class PlainStep {
public:
    StepOutcome take(const KclusterProblem& p, KclusterWorkspace& w, bool* moved);
};

// The plain step with its searches split over the call's team: every
// item's nearest centroid is found first (the centroids stay put
// meanwhile; an item's own cluster does not change before its visit), then
// the moves are applied in item order.
class ThreadedStep {
public:
    // Room for the found centroids of item_count items; false when short.
    bool take_memory(int item_count) { return found_.take(item_count); }
    StepOutcome take(const KclusterProblem& p, KclusterWorkspace& w, bool* moved);

private:
    // Every item's nearest centroid and its distance, and the step before's
    // distances (its total may still be asked for).
    FoundNearest found_;
};

// The search pruned by the triangle inequality: per item and centroid the
// lower bounds of Elkan (2003, "Using the triangle inequality to
// accelerate k-means"), per item the one bound on all other centroids of
// Hamerly (2010, "Making k-means even faster"), see centroid_bounds.h;
// split over the call's team where it has one.  On one thread the members
// of moved centroids may keep stale own distances, and the fall of a
// step's total is then proved instead of formed (total_certificate.h).
class BoundedStep {
public:
    BoundedStep(CentroidBounds bounds, bool on_team)
        : bounds_(static_cast<CentroidBounds&&>(bounds)), on_team_(on_team) {}
    // Its memory for problem p; false when the found centroids are short
    // (stale own distances are optional).
    bool take_memory(const KclusterProblem& p);

    StepOutcome take(const KclusterProblem& p, KclusterWorkspace& w, FallProof* proof,
                     bool* moved);
    CentroidBounds& bounds() { return bounds_; }
    // The in-order total of every item's distance to its centroid now.
    double exact_total(const KclusterProblem& p, const KclusterWorkspace& w) const;

private:
    // The bounds search for every item, before any moves; returns how many
    // movers it listed in the workspace's member list (with movers_listed).
    int find_every_nearest(const KclusterProblem& p, KclusterWorkspace& w, bool movers_listed);
    // With stale own distances: the step taken without its total where the
    // fall is proved (true, *moved set); otherwise (false) the stale
    // distances renewed for the total to be formed, and in *before the step
    // before's total when that step was proved.
    bool take_proved_step(const KclusterProblem& p, KclusterWorkspace& w, bool movers_listed,
                          int listed_moves, FallProof* proof, bool* moved, double* before);
    // A lower bound on the fall of the real sum of distances in the step.
    double fall_in_step(const KclusterProblem& p, KclusterWorkspace& w, int* movers, bool listed,
                        int* moves, bool* alone_possible);
    // Moves every item whose found centroid is not its own.
    void apply_found_moves(const KclusterProblem& p, KclusterWorkspace& w, const int* movers,
                           int moves);

    CentroidBounds bounds_;
    FoundNearest found_;
    bool on_team_;
    // With stale own distances: per cluster, how many members a step moves
    // out (null otherwise).
    Scratch<int> leaving_store_;
    int* leaving_ = nullptr;
};

// The one entry to the step: the strategy chosen once, in the workspace.
class KclusterStep {
public:
    // Bounded where `bounds` is active and its memory is there; otherwise
    // threaded where the workspace has a team (let go when the threaded
    // step's memory is short); plain otherwise.
    void choose(const KclusterProblem& p, KclusterWorkspace& w, CentroidBounds bounds);

    // The next step starts a pass.
    void start_pass() {
        if (auto* const bounded = std::get_if<BoundedStep>(&strategy_)) {
            bounded->bounds().start_pass();
        }
    }
    // One step on the assignment in the workspace's trial_ids (its cluster
    // sizes in cluster_sizes); *moved: whether any item moved.  The total
    // is valid until the step after next.  proof: null where no proof is
    // wanted.
    StepOutcome take(const KclusterProblem& p, KclusterWorkspace& w, FallProof* proof,
                     bool* moved) {
        if (auto* const bounded = std::get_if<BoundedStep>(&strategy_)) {
            return bounded->take(p, w, proof, moved);
        }
        if (auto* const threaded = std::get_if<ThreadedStep>(&strategy_)) {
            return threaded->take(p, w, moved);
        }
        return std::get<PlainStep>(strategy_).take(p, w, moved);
    }
    // After a proved step (only the bounded strategy proves them): the
    // in-order total of every item's distance to its centroid now.
    double exact_total(const KclusterProblem& p, const KclusterWorkspace& w) const {
        const auto* const bounded = std::get_if<BoundedStep>(&strategy_);
        return bounded != nullptr ? bounded->exact_total(p, w)
                                  : std::numeric_limits<double>::quiet_NaN();
    }

    bool bounded() const { return std::holds_alternative<BoundedStep>(strategy_); }
    bool threaded() const { return std::holds_alternative<ThreadedStep>(strategy_); }

private:
    std::variant<PlainStep, ThreadedStep, BoundedStep> strategy_;
};

}  // namespace lacuna
