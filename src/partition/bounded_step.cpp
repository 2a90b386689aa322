// The bounded k-means step (kcluster_step.h): the searches pruned by the
// bounds of Elkan (2003) and Hamerly (2010) (centroid_bounds.h), and with
// stale own distances the fall of the total proved (total_certificate.h).
#include <cmath>
#include <limits>

#include "partition/kcluster_step.h"
#include "partition/partition_kernels.h"
#include "partition/step_visits.h"
#include "partition/total_certificate.h"

namespace lacuna {

namespace {

TotalCertificate certificate_of(const KclusterProblem& p, const CentroidBounds& bounds) {
    return TotalCertificate{p.items.item_count(), bounds.relative_margin(),
                            bounds.absolute_margin(), CentroidBounds::tiny_margin()};
}

}  // namespace

bool BoundedStep::take_memory(const KclusterProblem& p) {
    const int item_count = p.items.item_count();
    if (!found_.take(item_count)) return false;
    // Stale own distances save renewing them on one thread; with a team the
    // renewals are split over it, and the proof of each step's fall, which
    // walks every item on one thread, would cost more than it saves.
    if (!on_team_ && p.rule == CentroidRule::mean && found_.previous_best() != nullptr) {
        leaving_store_ = Scratch<int>::allocate_int(p.cluster_count);
        if (leaving_store_ && bounds_.allow_stale_own(p.items)) leaving_ = leaving_store_.get();
    }
    return true;
}

double BoundedStep::exact_total(const KclusterProblem& p, const KclusterWorkspace& w) const {
    return bounds_.total_over_items(p.items, w.centroid_items(), w.trial_ids(), false);
}

// A lower bound on the fall of the real sum of distances in a step whose
// nearest centroids were found and whose own distances of the items that
// move are exact: the centroids' update, then the moves.  *alone_possible:
// whether a cluster may be down to one member while the items are visited
// (it keeps at least its members that stay).
// movers: room for every item's number (null: not listed); with `listed`,
// they are already there, *moves of them.
double BoundedStep::fall_in_step(const KclusterProblem& p, KclusterWorkspace& w, int* movers,
                                 bool listed, int* moves, bool* alone_possible) {
    const TotalCertificate certificate = certificate_of(p, bounds_);
    const int* const ids = w.trial_ids();
    const int* const nearest = found_.nearest();
    const double* const best = found_.best();
    int* const leaving = leaving_;
    double gain = 0.0, size = 0.0;
    int terms = 0;
    for (int j = 0; j < p.cluster_count; ++j) {
        const double g = bounds_.centroid_gain(j, w.cluster_sizes()[j]);
        gain += g;
        size += std::fabs(g);
        ++terms;
        leaving[j] = 0;
    }
    const auto add_move = [&](int i) {
        const double g = certificate.move_gain(bounds_.own_distance(i), best[i]);
        gain += g;
        size += std::fabs(g);
        ++terms;
        leaving[ids[i]] += 1;
    };
    int moving = 0;
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    if (listed) {
        moving = *moves;
        for (int u = 0; u < moving; ++u) add_move(movers[u]);
    } else {
        TotalEstimate unused;
        const int item_count = p.items.item_count();
        for (int i = 0; i < item_count; ++i) {
            i = kernels.pass_staying(ids, nearest, nullptr, i, item_count, unused);
            if (i == item_count) break;
            if (movers != nullptr) movers[moving] = i;
            add_move(i);
            ++moving;
        }
    }
    bool alone = false;
    for (int j = 0; j < p.cluster_count; ++j) alone |= w.cluster_sizes()[j] - leaving[j] < 2;
    *moves = moving;
    *alone_possible = alone;
    // Less the worst rounding of the sum of `terms` terms.
    return gain - size * (static_cast<double>(terms) + 2.0) * 0x1p-52;
}

int BoundedStep::find_every_nearest(const KclusterProblem& p, KclusterWorkspace& w,
                                    bool movers_listed) {
    const LaneSet lanes = active_lane_set();
    const int item_count = p.items.item_count();
    // The step before's distances stay where they are.
    if (found_.previous_best() != nullptr) found_.trade_best();
    int* const nearest = found_.nearest();
    double* const best = found_.best();
    const int* const ids = w.trial_ids();
    if (on_team_) {
        w.team().run_items(0, item_count, [&](int begin, int stop, PanelProbe* probe,
                                              double* d) {
            StepDistances source(p, w, probe, lanes);
            bounds_.find_nearest(p.items, w.centroid_items(), begin, stop, ids, d, source,
                                 nearest, best);
        });
        return 0;
    }
    // On one thread the members of the recomputed centroids, as listed for
    // their update, have their limits widened from those lists; the
    // search then lists the items that move, over the member lists (free
    // from then until the next step's centroids).
    if (w.listed_clusters() >= 0) {
        bounds_.widen_listed(w.cluster_list(), w.listed_clusters(), w.listed_members(),
                             w.listed_sizes());
    }
    int listed_moves = 0;
    StepDistances source(p, w, nullptr, lanes);
    bounds_.find_nearest(p.items, w.centroid_items(), 0, item_count, ids, w.distances(), source,
                         nearest, best, movers_listed ? w.member_list() : nullptr,
                         &listed_moves);
    return listed_moves;
}

// Moves every item whose nearest centroid is not its own (found for all
// of them, no cluster down to one member); movers[0 .. moves) lists them
// where not null.
void BoundedStep::apply_found_moves(const KclusterProblem& p, KclusterWorkspace& w,
                                    const int* movers, int moves) {
    const int* const nearest = found_.nearest();
    const double* const best = found_.best();
    if (movers != nullptr) {
        for (int u = 0; u < moves; ++u) {
            const int i = movers[u];
            apply_visit(w, i, Nearest{nearest[i], best[i]}, &bounds_);
        }
        return;
    }
    const int item_count = p.items.item_count();
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    TotalEstimate unused;
    for (int i = 0; i < item_count; ++i) {
        i = kernels.pass_staying(w.trial_ids(), nearest, nullptr, i, item_count, unused);
        if (i == item_count) break;
        apply_visit(w, i, Nearest{nearest[i], best[i]}, &bounds_);
    }
}

bool BoundedStep::take_proved_step(const KclusterProblem& p, KclusterWorkspace& w,
                                   bool movers_listed, int listed_moves, FallProof* proof,
                                   bool* moved, double* before) {
    // Proved to fall while no cluster can be down to one item (no item is
    // then passed over); otherwise every distance is renewed and the total
    // formed, the step before's too where it was proved.
    const TotalCertificate certificate = certificate_of(p, bounds_);
    int moves = movers_listed ? listed_moves : 0;
    bool alone_possible = true;
    // The member lists are free until the next step's centroids.
    int* const movers = w.member_list();
    const double fall = fall_in_step(p, w, movers, movers_listed, &moves, &alone_possible);
    if (proof != nullptr && !alone_possible && certificate.proves_fall(fall, proof->upper)) {
        apply_found_moves(p, w, movers, moves);
        bounds_.end_step();
        *moved = moves > 0;
        const double left = proof->upper - fall;
        proof->upper = (left > 0.0 ? left : 0.0) * (1.0 + 0x1p-50);
        proof->last_proved = true;
        return true;
    }
    if (proof != nullptr && proof->last_proved) {
        *before = bounds_.total_over_items(p.items, w.centroid_items(), w.trial_ids(), true);
    }
    StepDistances source(p, w, nullptr, active_lane_set());
    bounds_.refresh_stale(p.items, w.centroid_items(), 0, p.items.item_count(), w.trial_ids(),
                          found_.nearest(), found_.best(), source);
    return false;
}

StepOutcome BoundedStep::take(const KclusterProblem& p, KclusterWorkspace& w, FallProof* proof,
                              bool* moved) {
    update_centroids(p, w, &bounds_);
    // On one thread, outside the steps that sweep in full, the search lists
    // the items that move in the member list; the members of moved
    // centroids keep stale own distances where allowed: the step's total
    // is then proved to fall, or the stale distances are renewed first.
    const bool movers_listed =
        !on_team_ && w.member_list() != nullptr && !bounds_.sweeps_in_full();
    const bool stale = bounds_.stale_own() && !bounds_.sweeps_in_full();
    const int listed_moves = find_every_nearest(p, w, movers_listed);
    const double none = std::numeric_limits<double>::quiet_NaN();
    double before = none;
    if (stale && take_proved_step(p, w, movers_listed, listed_moves, proof, moved, &before)) {
        return {StepTotal::exactly(none), true, none};
    }
    if (found_.previous_best() == nullptr) {
        // No room for the terms: the total is added in the visits.
        return {StepTotal::exactly(visit_in_order(p, w, &found_, &bounds_, active_lane_set(),
                                                  moved)),
                false, none};
    }
    const StepTotal total = apply_found_in_order(p, w, found_, &bounds_, moved);
    if (proof != nullptr && bounds_.stale_own()) {
        proof->upper = certificate_of(p, bounds_).upper_sum(total.exact());
        proof->last_proved = false;
    }
    return {total, false, before};
}

}  // namespace lacuna
