#include "partition/kcluster_passes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "numeric/lane_set.h"
#include "partition/cycle_watch.h"
#include "partition/kcluster_starts.h"
#include "partition/single_moves.h"
#include "partition/step_visits.h"

namespace lacuna {

namespace {

void copy_ids(int* to, const int* from, int count) {
    if (count > 0) {
        std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(int));
    }
}

// True when the two assignments group the items alike, whatever numbers
// the groups carry.  Both have every cluster non-empty, so a consistent
// map from best to current numbers is a renumbering.
bool same_partition(const int* best, const int* current, int item_count,
                    int* cluster_map, int cluster_count) {
    for (int j = 0; j < cluster_count; ++j) cluster_map[j] = -1;
    for (int i = 0; i < item_count; ++i) {
        int& mapped = cluster_map[best[i]];
        if (mapped == -1) {
            mapped = current[i];
        } else if (mapped != current[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

double kcluster_pass(const KclusterProblem& p, KclusterWorkspace& w) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids();
    int* const sizes = w.cluster_sizes();
    for (int j = 0; j < p.cluster_count; ++j) sizes[j] = 0;
    for (int i = 0; i < item_count; ++i) sizes[ids[i]] += 1;
    kcluster_start_pass(w, p.cluster_count);

    CycleWatch watch(w.saved_ids(), ids, item_count);
    StepTotal previous = StepTotal::exactly(DBL_MAX);
    FallProof proof;
    bool moved = true;
    for (;;) {
        // After a step that moved no item the next one would find the same
        // centroids and the same assignment, and so the same total, which
        // does not fall: the pass ends with that total.
        if (!moved) return proof.last_proved ? kcluster_exact_total(p, w) : previous.exact();
        watch.start_step();
        const StepOutcome step = kcluster_step_outcome(p, w, &proof, &moved);
        // A total that did not fall ends the pass; so does a NaN total,
        // which compares as neither larger nor smaller and would otherwise
        // keep the pass going until the assignment happened to repeat.
        if (!step.proved) {
            const bool fell = step.before == step.before
                                  ? step.total.exact() < step.before
                                  : step.total.fell_below(previous);
            if (!fell) return step.total.exact();
        }
        if (watch.back_at_saved()) {
            return step.proved ? kcluster_exact_total(p, w) : step.total.exact();
        }
        previous = step.total;
    }
}

void kcluster_item_distances(const KclusterProblem& p, KclusterWorkspace& w, int i,
                             int count, PanelProbe* probe, double* d) {
    sweep_to_centroids(p, w, i, probe, d, active_lane_set(), false, count);
}

bool kcluster_complete_distances(const KclusterProblem& p, KclusterWorkspace& w,
                                 const int* items, int item_count, int count,
                                 PanelProbe* probe, double** rows) {
    return sweep_complete_to_centroids(p, w, items, item_count, probe, rows, active_lane_set(),
                                       count);
}

void kcluster_start_pass(KclusterWorkspace& w, int cluster_count) {
    for (int j = 0; j < cluster_count; ++j) w.recompute()[j] = 1;
    w.step().start_pass();
    w.kept_members().forget();
}

StepTotal kcluster_step_total(const KclusterProblem& p, KclusterWorkspace& w,
                              bool* moved) {
    return kcluster_step_outcome(p, w, nullptr, moved).total;
}

double kcluster_exact_total(const KclusterProblem& p, KclusterWorkspace& w) {
    return w.step().exact_total(p, w);
}

StepOutcome kcluster_step_outcome(const KclusterProblem& p, KclusterWorkspace& w,
                                  FallProof* proof, bool* moved) {
    return w.step().take(p, w, proof, moved);
}

double kcluster_step(const KclusterProblem& p, KclusterWorkspace& w) {
    bool moved = false;
    return kcluster_step_total(p, w, &moved).exact();
}

int kcluster_passes(const KclusterProblem& p, KclusterWorkspace& w,
                    int* cluster_ids, double* error) {
    const int item_count = p.items.item_count();
    *error = DBL_MAX;
    int found = 1;
    int pass = 0;
    do {  // at least one pass, whatever passes says
        if (p.passes != 0 || p.start.kind != StartKind::random_assignment) {
            kcluster_draw_start(p, w);
            kcluster_finish_start(p, w);
        }
        double total = kcluster_pass(p, w);
        if (p.single_moves) {
            // The moves from a partition are those from the best pass's
            // partition before its moves when the two are the same: that
            // pass reached the best partition too.
            single_moves_numbering(p, w);
            if (pass > 0 && w.best_start() != nullptr &&
                std::memcmp(w.best_start(), w.trial_ids(),
                            static_cast<std::size_t>(item_count) * sizeof(int)) == 0) {
                found += 1;
                continue;
            }
            if (w.best_start() != nullptr) copy_ids(w.pass_start(), w.trial_ids(), item_count);
            total = kcluster_single_moves(p, w, total);
        }
        if (p.passes <= 1) {
            // The caller's cluster_ids was the working assignment.
            *error = total;
            return 1;
        }
        if (kcluster_offer_pass(p, w, pass, total, cluster_ids, error, &found) &&
            w.best_start() != nullptr) {
            w.trade_starts();
        }
    } while (++pass < p.passes);
    return found;
}

bool kcluster_offer_pass(const KclusterProblem& p, KclusterWorkspace& w, int pass,
                         double total, int* cluster_ids, double* error, int* found) {
    const int item_count = p.items.item_count();
    if (pass == 0) {
        copy_ids(cluster_ids, w.trial_ids(), item_count);
        *error = total;
        *found = 1;
        return true;
    }
    if (same_partition(cluster_ids, w.trial_ids(), item_count, w.cluster_map(),
                       p.cluster_count)) {
        *found += 1;
        return false;
    }
    if (total < *error) {
        copy_ids(cluster_ids, w.trial_ids(), item_count);
        *error = total;
        *found = 1;
        return true;
    }
    return false;
}

}  // namespace lacuna
