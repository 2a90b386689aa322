/*
 * Carries out a step of a k-means or k-medians pass. A step first renews the centroids from
 * trial_ids, then finds nearest centroids, then visits the items in ascending order, moving them
 * through apply_visit. The plain step searches during the visit; the threaded one searches
 * beforehand and replays the results. Both read cluster sizes live, since a move can leave a later
 * item alone in its cluster. The sweeps supply rows of distances, and the workspace holds the
 * assignment, sizes and recompute marks that the functions share.
 */
#include "partition/kcluster_step.h"

#include <cmath>
#include <limits>

#include "numeric/panel_kernels.h"
#include "partition/cluster_centroids.h"
#include "partition/member_means.h"
#include "partition/partition_kernels.h"
#include "partition/step_visits.h"

namespace lacuna {

namespace {

// The centroids of the clusters marked in `only` (all of them for null).
void compute_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                       const unsigned char* only) {
    const ItemView& items = p.items;
    if (p.rule == CentroidRule::median) {
        cluster_medians(p.cluster_count, items.rows(), items.columns(),
                        items.data(), items.mask(), w.trial_ids(), w.centroids(),
                        w.centroid_mask(), items.transpose(), w.median_scratch(), only);
    } else if (!cluster_means_from_members(p, w, only)) {
        // Reached when the means could not be had from the member lists; this call goes back to
        // the assignment in trial_ids instead.
        cluster_means(p.cluster_count, items.rows(), items.columns(),
                      items.data(), items.mask(), w.trial_ids(), w.centroids(),
                      w.centroid_mask(), items.transpose(), only, w.complete_items());
    }
}

static_assert(CentroidBounds::kSweptTogether <= kBatchItems);

}  // namespace

// Fills d[0..count) with item i's distances to the first `count` centroids; a negative count means
// all of them. Without packed panels the measure computes the whole row, and probe and lanes play
// no part.
void sweep_to_centroids(const KclusterProblem& p, KclusterWorkspace& w, int i,
                        PanelProbe* probe, double* d, LaneSet lanes, bool known_complete,
                        int count) {
    if (count < 0) count = p.cluster_count;
    if (!w.centroid_panels().ok()) {
        w.measure().distances_to_many(p.items, i, w.centroid_items(), count, d);
        return;
    }
    if (probe != nullptr) {
        w.centroid_panels().distances(*probe, p.items, i, count, d, lanes, known_complete);
    } else {
        w.centroid_panels().distances(p.items, i, count, d, lanes, known_complete);
    }
    // A NaN from the panels marks an entry they leave open, so the measure computes that one pair
    // itself. Skipping this would let NaN into the comparisons of the search, where it is never
    // less than anything.
    for (int j = 0; j < count; ++j) {
        if (std::isnan(d[j])) d[j] = w.measure()(p.items, i, w.centroid_items(), j);
    }
}

// Sweeps a batch of items at once and points rows[u] at the distances of items[u]. The rows lie in
// the probe's scratch, so they must be used before that probe sweeps again. Without a probe the
// panels' own one serves, so threads sweeping at once must each pass theirs. On false no row has
// been set and the caller has to get the distances another way.
bool sweep_complete_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                                 const int* items, int count, PanelProbe* probe,
                                 double** rows, LaneSet lanes, int centroids) {
    if (centroids < 0) centroids = p.cluster_count;
    if (!w.centroid_panels().ok()) return false;
    PanelProbe& scratch = probe != nullptr ? *probe : w.centroid_panels().own_probe();
    bool all_numbers = false;
    if (!w.centroid_panels().distances_of_complete(scratch, p.items, items, count,
                                                 centroids, lanes, &all_numbers)) {
        return false;
    }
    for (int u = 0; u < count; ++u) {
        double* const d = w.centroid_panels().batch_row(scratch, u);
        rows[u] = d;
        // The sweep has reported that no entry is NaN, which saves the scan over the row.
        if (all_numbers) continue;
        for (int j = 0; j < centroids; ++j) {
            if (std::isnan(d[j])) d[j] = w.measure()(p.items, items[u], w.centroid_items(), j);
        }
    }
    return true;
}

static_assert(CentroidBounds::kGappedSweptTogether <= kGappedBatchItems);

bool sweep_gapped_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                               const int* items, int count, PanelProbe* probe, double** rows,
                               LaneSet lanes) {
    const int centroids = p.cluster_count;
    if (!w.centroid_panels().ok()) return false;
    PanelProbe& scratch = probe != nullptr ? *probe : w.centroid_panels().own_probe();
    if (!w.centroid_panels().distances_of_gapped(scratch, p.items, items, count, centroids,
                                                 lanes, w.presence_words())) {
        return false;
    }
    for (int u = 0; u < count; ++u) {
        double* const d = w.centroid_panels().batch_row(scratch, u);
        for (int j = 0; j < centroids; ++j) {
            if (std::isnan(d[j])) d[j] = w.measure()(p.items, items[u], w.centroid_items(), j);
        }
        rows[u] = d;
    }
    return true;
}

// Must run before the step's searches. The recompute marks gathered by the last step's moves pick
// the clusters to renew on the sweep path; on other paths all centroids are computed. The bounds
// read the same marks before and after the change, so they are cleared after that.
void update_centroids(const KclusterProblem& p, KclusterWorkspace& w, CentroidBounds* bounds) {
    const bool only_changed = w.measure().path() == ManyPath::sweep;
    if (bounds != nullptr) bounds->before_centroids(w.centroid_items(), w.recompute());
    w.set_listed_clusters(-1);
    compute_centroids(p, w, only_changed ? w.recompute() : nullptr);
    if (bounds != nullptr) bounds->after_centroids(w.centroid_items(), w.recompute());
    for (int j = 0; j < p.cluster_count; ++j) w.recompute()[j] = 0;
    // The panels hold a packed form of the centroids; without packing again here, the sweeps would
    // measure against the old ones.
    if (w.centroid_panels().ok()) w.centroid_panels().pack(w.centroid_items(), p.cluster_count);
}

// Moves item i to n.centroid and returns whether it moved. Sizes, ids, marks, member lists and
// bounds change together, as later visits and the next update_centroids rely on them agreeing.
bool apply_visit(KclusterWorkspace& w, int i, Nearest n, CentroidBounds* bounds) {
    int* const ids = w.trial_ids();
    int* const sizes = w.cluster_sizes();
    const int own = ids[i];
    // The item moves at each strictly closer centroid, in ascending order;
    // only where it ends counts (the sizes of the clusters it passes through
    // go up and down again).
    if (n.centroid == own) return false;
    sizes[own] -= 1;
    sizes[n.centroid] += 1;
    ids[i] = n.centroid;
    // Both clusters are marked, since losing a member shifts a centroid just as gaining one does.
    w.recompute()[own] = 1;
    w.recompute()[n.centroid] = 1;
    w.kept_members().note_move(i, own);
    if (bounds != nullptr) bounds->moved_to(i, n.centroid, n.distance);
    return true;
}

// Visits the items one by one and returns the exact in-order total. With `found` the nearest
// centroids are taken from there, otherwise each is searched on its visit; centroids stay fixed
// meanwhile.
double visit_in_order(const KclusterProblem& p, KclusterWorkspace& w, FoundNearest* found,
                      CentroidBounds* bounds, LaneSet lanes, bool* moved) {
    const int item_count = p.items.item_count();
    const int* const ids = w.trial_ids();
    const int* const sizes = w.cluster_sizes();
    bool any_moved = false;
    double total = 0.0;
    for (int i = 0; i < item_count; ++i) {
        // The size is read at the visit, not at the start of the step. If a cluster holds items 0
        // and 1 and item 0 moves out, its size drops from 2 to 1, so item 1 stays and adds
        // nothing.
        if (sizes[ids[i]] == 1) {
            if (found != nullptr) found->nearest()[i] = ids[i];
            continue;
        }
        const Nearest n = found != nullptr
                              ? Nearest{found->nearest()[i], found->best()[i]}
                              : visit_nearest(p, w, i, nullptr, w.distances(), lanes);
        // `|=` calls apply_visit for each visited item; a short-circuiting `||` would stop moving
        // items after the first move.
        any_moved |= apply_visit(w, i, n, bounds);
        total = add_to_total(total, n.distance);
    }
    if (bounds != nullptr) bounds->end_step();
    *moved = any_moved;
    return total;
}

// Same moves as visit_in_order with `found`, but long runs of staying items go through a kernel.
// The sum kept on the way is an estimate, and the terms stay in found.best() for the exact total.
StepTotal apply_found_in_order(const KclusterProblem& p, KclusterWorkspace& w,
                               FoundNearest& found, CentroidBounds* bounds, bool* moved) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids();
    const int* const sizes = w.cluster_sizes();
    double* const terms = found.best();
    int* const nearest = found.nearest();
    // A visit moves a member out of at most one cluster: while every
    // cluster began the step with more than one member more than the moves
    // so far, none can be down to one, and the items that stay are passed
    // over in runs.
    int smallest = item_count;
    for (int j = 0; j < p.cluster_count; ++j) smallest = sizes[j] < smallest ? sizes[j] : smallest;
    int moves = 0;
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    TotalEstimate sums;
    for (int i = 0; i < item_count;) {
        // With a smallest cluster of 5, after 3 moves each cluster still has at least 5 - 3 = 2
        // members, so no size needs checking. After a fourth move the bound is 1 and sizes are
        // looked up item by item.
        if (smallest - moves >= 2) {
            // Stops at the next item whose nearest centroid is not its own, with the terms of the
            // items passed already in sums.
            i = kernels.pass_staying(ids, nearest, terms, i, item_count, sums);
            if (i == item_count) break;
        } else if (sizes[ids[i]] == 1) {
            // It stays, as the next step's search takes for granted.
            nearest[i] = ids[i];
            // The search may have left a distance here, but a lone item must count for nothing
            // when the total is formed from the terms.
            terms[i] = 0.0;
            ++i;
            continue;
        }
        if (nearest[i] != ids[i]) {
            moves += 1;
            apply_visit(w, i, Nearest{nearest[i], terms[i]}, bounds);
        }
        sums.add(terms[i]);
        ++i;
    }
    if (bounds != nullptr) bounds->end_step();
    *moved = moves > 0;
    return StepTotal::estimated(terms, item_count, sums);
}

StepOutcome PlainStep::take(const KclusterProblem& p, KclusterWorkspace& w, bool* moved) {
    update_centroids(p, w, nullptr);
    const double total = visit_in_order(p, w, nullptr, nullptr, active_lane_set(), moved);
    return {StepTotal::exactly(total), false, std::numeric_limits<double>::quiet_NaN()};
}

StepOutcome ThreadedStep::take(const KclusterProblem& p, KclusterWorkspace& w, bool* moved) {
    const LaneSet lanes = active_lane_set();
    update_centroids(p, w, nullptr);
    // The step before's distances stay where they are.
    if (found_.previous_best() != nullptr) found_.trade_best();
    // Fetched after the trade, because best() would otherwise be the array holding the step
    // before's distances, and the search would overwrite them.
    int* const nearest = found_.nearest();
    double* const best = found_.best();
    // The pieces can run side by side: each writes the entries of its own items, and assignment
    // and centroids stay unchanged until the visits below.
    w.team().run_items(0, p.items.item_count(), [&](int begin, int stop, PanelProbe* probe,
                                                    double* d) {
        for (int i = begin; i < stop; ++i) {
            const Nearest n = visit_nearest(p, w, i, probe, d, lanes);
            nearest[i] = n.centroid;
            best[i] = n.distance;
        }
    });
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (found_.previous_best() == nullptr) {
        // No room for the terms: the total is added in the visits.
        return {StepTotal::exactly(visit_in_order(p, w, &found_, nullptr, lanes, moved)), false,
                none};
    }
    return {apply_found_in_order(p, w, found_, nullptr, moved), false, none};
}

// Tries the strategies in the order bounded, threaded, plain. Each takes its memory as a local
// first and enters strategy_ once that has succeeded; a failed bounded step leaves the team in
// place for the threaded one.
void KclusterStep::choose(const KclusterProblem& p, KclusterWorkspace& w, CentroidBounds bounds) {
    if (bounds.active()) {
        BoundedStep bounded(static_cast<CentroidBounds&&>(bounds), w.team().active());
        if (bounded.take_memory(p)) {
            strategy_.emplace<BoundedStep>(static_cast<BoundedStep&&>(bounded));
            return;
        }
    }
    if (w.team().active()) {
        ThreadedStep threaded;
        if (threaded.take_memory(p.items.item_count())) {
            strategy_.emplace<ThreadedStep>(static_cast<ThreadedStep&&>(threaded));
            return;
        }
        w.team().release();
    }
    strategy_.emplace<PlainStep>();
}

}  // namespace lacuna
