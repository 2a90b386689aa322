#include "partition/kcluster_passes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "numeric/lane_set.h"
#include "numeric/panel_kernels.h"
#include "numeric/random.h"
#include "partition/cluster_centroids.h"
#include "partition/cycle_watch.h"
#include "partition/kcluster_starts.h"
#include "partition/single_moves.h"
#include "partition/nearest_centroid.h"
#include "partition/partition_kernels.h"
#include "partition/member_means.h"
#include "partition/total_certificate.h"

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
        cluster_means(p.cluster_count, items.rows(), items.columns(),
                      items.data(), items.mask(), w.trial_ids(), w.centroids(),
                      w.centroid_mask(), items.transpose(), only, w.complete_items());
    }
}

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

namespace {

// Item i's distances to every centroid, into d: from the packed centroids
// where they are packed (through `probe` on a thread of the team, null on
// the calling thread), a NaN taken from the one-pair measure.
void sweep_to_centroids(const KclusterProblem& p, KclusterWorkspace& w, int i,
                        PanelProbe* probe, double* d, LaneSet lanes,
                        bool known_complete = false, int count = -1) {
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
    for (int j = 0; j < count; ++j) {
        if (std::isnan(d[j])) d[j] = w.measure()(p.items, i, w.centroid_items(), j);
    }
}

// The distances of up to kBatchItems items, each known to have every
// feature, to every centroid at once: item u's at rows[u], in the scratch
// of `probe` (null: the calling thread's), a NaN taken from the one-pair
// measure.  False where the packed centroids cannot take them together.
static_assert(CentroidBounds::kSweptTogether <= kBatchItems);

bool sweep_complete_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                                 const int* items, int count, PanelProbe* probe,
                                 double** rows, LaneSet lanes, int centroids = -1) {
    if (centroids < 0) centroids = p.cluster_count;
    if (!w.centroid_panels().ok()) return false;
    PanelProbe& scratch = probe != nullptr ? *probe : w.centroid_panels().own_probe();
    if (!w.centroid_panels().distances_of_complete(scratch, p.items, items, count,
                                                 centroids, lanes)) {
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

// The same for up to kBatchItems items that may lack features.
bool sweep_gapped_to_centroids(const KclusterProblem& p, KclusterWorkspace& w,
                               const int* items, int count, PanelProbe* probe, double** rows,
                               LaneSet lanes, int centroids = -1) {
    if (centroids < 0) centroids = p.cluster_count;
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

// Where item i's visit moves it, found from the centroids alone: an item's
// own cluster does not change before the item is visited.  d: room for a
// distance per centroid.
Nearest visit_nearest(const KclusterProblem& p, KclusterWorkspace& w, int i,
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

// The same for items [first, end) through the bounds, read back from them.
void find_with_bounds(const KclusterProblem& p, KclusterWorkspace& w, int first,
                      int end, PanelProbe* probe, double* d, LaneSet lanes,
                      int* movers = nullptr, int* mover_count = nullptr) {
    StepDistances source(p, w, probe, lanes);
    w.bounds().find_nearest(p.items, w.centroid_items(), first, end, w.trial_ids(), d, source,
                          w.found_nearest(), w.found_best(), movers, mover_count);
}

// For items [first, end): their nearest centroids, item i's at
// w.found_nearest[i] and w.found_best[i], split over the team.
void block_on_threads(const KclusterProblem& p, KclusterWorkspace& w,
                      int first, int end, LaneSet lanes) {
    w.team().run_items(first, end, [&](int begin, int stop, PanelProbe* probe, double* d) {
        for (int i = begin; i < stop; ++i) {
            const Nearest n = visit_nearest(p, w, i, probe, d, lanes);
            w.found_nearest()[i] = n.centroid;
            w.found_best()[i] = n.distance;
        }
    });
}

// Moves item i to where its visit found it belongs; true if it moved.
bool apply_visit(KclusterWorkspace& w, int i, Nearest n) {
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
    w.recompute()[own] = 1;
    w.recompute()[n.centroid] = 1;
    w.kept_members().note_move(i, own);
    if (w.bounds().active()) w.bounds().moved_to(i, n.centroid, n.distance);
    return true;
}

}  // namespace

void kcluster_item_distances(const KclusterProblem& p, KclusterWorkspace& w, int i,
                             int count, PanelProbe* probe, double* d) {
    sweep_to_centroids(p, w, i, probe, d, active_lane_set(), false, count);
}

bool kcluster_gapped_distances(const KclusterProblem& p, KclusterWorkspace& w,
                               const int* items, int item_count, int count, PanelProbe* probe,
                               double** rows) {
    return sweep_gapped_to_centroids(p, w, items, item_count, probe, rows, active_lane_set(),
                                     count);
}

bool kcluster_complete_distances(const KclusterProblem& p, KclusterWorkspace& w,
                                 const int* items, int item_count, int count,
                                 PanelProbe* probe, double** rows) {
    return sweep_complete_to_centroids(p, w, items, item_count, probe, rows, active_lane_set(),
                                       count);
}

void kcluster_start_pass(KclusterWorkspace& w, int cluster_count) {
    for (int j = 0; j < cluster_count; ++j) w.recompute()[j] = 1;
    w.bounds().start_pass();
    w.kept_members().forget();
}

StepTotal kcluster_step_total(const KclusterProblem& p, KclusterWorkspace& w,
                              bool* moved) {
    return kcluster_step_outcome(p, w, nullptr, moved).total;
}

double kcluster_exact_total(const KclusterProblem& p, KclusterWorkspace& w) {
    return w.bounds().total_over_items(p.items, w.centroid_items(), w.trial_ids(), false);
}

namespace {

TotalCertificate certificate_of(const KclusterProblem& p, const KclusterWorkspace& w) {
    return TotalCertificate{p.items.item_count(), w.bounds().relative_margin(),
                            w.bounds().absolute_margin(), CentroidBounds::tiny_margin()};
}

// A lower bound on the fall of the real sum of distances in a step whose
// nearest centroids were found and whose own distances of the items that
// move are exact: the centroids' update, then the moves.  *alone_possible:
// whether a cluster may be down to one member while the items are visited
// (it keeps at least its members that stay).
// movers: room for every item's number (null: not listed); with `listed`,
// they are already there, *moves of them.
double fall_in_step(const KclusterProblem& p, KclusterWorkspace& w,
                    const TotalCertificate& certificate, int* movers, bool listed, int* moves,
                    bool* alone_possible) {
    const int* const ids = w.trial_ids();
    const int* const nearest = w.found_nearest();
    const double* const best = w.found_best();
    int* const leaving = w.leaving();
    double gain = 0.0, size = 0.0;
    int terms = 0;
    for (int j = 0; j < p.cluster_count; ++j) {
        const double g = w.bounds().centroid_gain(j, w.cluster_sizes()[j]);
        gain += g;
        size += std::fabs(g);
        ++terms;
        leaving[j] = 0;
    }
    const auto add_move = [&](int i) {
        const double g = certificate.move_gain(w.bounds().own_distance(i), best[i]);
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

}  // namespace

namespace {

// How a step finds where its items go.  The plain strategy visits the
// items one after another, each searched in full as it is visited; the
// threaded one (packed centroids and a team) and the bounded one
// (CentroidBounds active) find every item's nearest centroid first, into
// found_nearest and found_best, and then apply the moves in item order.
// Both may hold at once: the bounded search then runs on the team.
struct StepStrategy {
    bool bounded;
    bool threaded;
    // On one thread, outside the steps that sweep in full, the bounded
    // search lists the items that move in member_list.
    bool movers_listed;
    // The members of moved centroids keep stale own distances: the step's
    // total is proved to fall, or the stale distances are renewed first.
    bool stale;

    bool finds_first() const { return bounded || threaded; }
};

StepStrategy strategy_of(const KclusterWorkspace& w) {
    StepStrategy s{};
    s.bounded = w.bounds().active();
    s.threaded = w.centroid_panels().ok() && w.team().active();
    s.movers_listed = s.bounded && !s.threaded && w.member_list() != nullptr &&
                      !w.bounds().sweeps_in_full();
    s.stale = s.bounded && w.bounds().stale_own() && !w.bounds().sweeps_in_full();
    return s;
}

// The step's centroids, packed for the sweep; the bounds told how they
// moved.  A centroid whose members are the same comes out the same: the
// sweep path updates only the others.
void update_centroids(const KclusterProblem& p, KclusterWorkspace& w) {
    const bool only_changed = w.measure().path() == ManyPath::sweep;
    w.bounds().before_centroids(w.centroid_items(), w.recompute());
    w.set_listed_clusters(-1);
    compute_centroids(p, w, only_changed ? w.recompute() : nullptr);
    w.bounds().after_centroids(w.centroid_items(), w.recompute());
    for (int j = 0; j < p.cluster_count; ++j) w.recompute()[j] = 0;
    if (w.centroid_panels().ok()) w.centroid_panels().pack(w.centroid_items(), p.cluster_count);
}

// The threaded and bounded strategies: every item's nearest centroid
// found before any item moves (the centroids stay put meanwhile).
// Returns how many movers were listed in member_list (with movers_listed).
int find_every_nearest(const KclusterProblem& p, KclusterWorkspace& w,
                       const StepStrategy& s, LaneSet lanes) {
    const int item_count = p.items.item_count();
    // The step before's distances stay where they are.
    if (w.previous_best() != nullptr) w.trade_found_best();
    if (!s.bounded) {
        block_on_threads(p, w, 0, item_count, lanes);
        return 0;
    }
    if (s.threaded) {
        w.team().run_items(0, item_count, [&](int begin, int stop, PanelProbe* probe,
                                                  double* d) {
            find_with_bounds(p, w, begin, stop, probe, d, lanes);
        });
        return 0;
    }
    // On one thread the members of the recomputed centroids, as listed for
    // their update, have their limits widened from those lists; the
    // search then lists the items that move, over the member lists (free
    // from then until the next step's centroids).
    if (w.listed_clusters() >= 0) {
        w.bounds().widen_listed(w.cluster_list(), w.listed_clusters(), w.listed_members(),
                              w.listed_sizes());
    }
    int listed_moves = 0;
    find_with_bounds(p, w, 0, item_count, nullptr, w.distances(), lanes,
                     s.movers_listed ? w.member_list() : nullptr, &listed_moves);
    return listed_moves;
}

// Moves every item whose nearest centroid is not its own (found for all
// of them, no cluster down to one member); movers[0 .. moves) lists them
// where not null.
void apply_found_moves(const KclusterProblem& p, KclusterWorkspace& w,
                       const int* movers, int moves) {
    if (movers != nullptr) {
        for (int u = 0; u < moves; ++u) {
            const int i = movers[u];
            apply_visit(w, i, Nearest{w.found_nearest()[i], w.found_best()[i]});
        }
        return;
    }
    const int item_count = p.items.item_count();
    const PartitionKernels& kernels = partition_kernels(active_lane_set());
    TotalEstimate unused;
    for (int i = 0; i < item_count; ++i) {
        i = kernels.pass_staying(w.trial_ids(), w.found_nearest(), nullptr, i, item_count, unused);
        if (i == item_count) break;
        apply_visit(w, i, Nearest{w.found_nearest()[i], w.found_best()[i]});
    }
}

// With stale own distances: the step taken without its total where the
// fall is proved (true, *moved set); otherwise (false) the stale
// distances renewed for the total to be formed, and in *before the step
// before's total when that step was proved.
bool take_proved_step(const KclusterProblem& p, KclusterWorkspace& w,
                      const StepStrategy& s, int listed_moves, FallProof* proof, bool* moved,
                      double* before) {
    // Proved to fall while no cluster can be down to one item (no item is
    // then passed over); otherwise every distance is renewed and the total
    // formed, the step before's too where it was proved.
    const TotalCertificate certificate = certificate_of(p, w);
    int moves = s.movers_listed ? listed_moves : 0;
    bool alone_possible = true;
    // The member lists are free until the next step's centroids.
    int* const movers = w.member_list();
    const double fall =
        fall_in_step(p, w, certificate, movers, s.movers_listed, &moves, &alone_possible);
    if (proof != nullptr && !alone_possible && certificate.proves_fall(fall, proof->upper)) {
        apply_found_moves(p, w, movers, moves);
        w.bounds().end_step();
        *moved = moves > 0;
        const double left = proof->upper - fall;
        proof->upper = (left > 0.0 ? left : 0.0) * (1.0 + 0x1p-50);
        proof->last_proved = true;
        return true;
    }
    if (proof != nullptr && proof->last_proved) {
        *before = w.bounds().total_over_items(p.items, w.centroid_items(), w.trial_ids(), true);
    }
    StepDistances source(p, w, nullptr, active_lane_set());
    w.bounds().refresh_stale(p.items, w.centroid_items(), 0, p.items.item_count(), w.trial_ids(),
                           w.found_nearest(), w.found_best(), source);
    return false;
}

// The found nearest centroids applied in item order, each item's term
// kept in found_best (+0.0 for an item that adds nothing) for the total
// to be formed in item order when asked.
StepTotal apply_found_in_order(const KclusterProblem& p, KclusterWorkspace& w,
                               bool* moved) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids();
    const int* const sizes = w.cluster_sizes();
    double* const terms = w.found_best();
    const int* const nearest = w.found_nearest();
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
        if (smallest - moves >= 2) {
            i = kernels.pass_staying(ids, nearest, terms, i, item_count, sums);
            if (i == item_count) break;
        } else if (sizes[ids[i]] == 1) {
            // It stays, as the next step's search takes for granted.
            w.found_nearest()[i] = ids[i];
            terms[i] = 0.0;
            ++i;
            continue;
        }
        if (nearest[i] != ids[i]) {
            moves += 1;
            apply_visit(w, i, Nearest{nearest[i], terms[i]});
        }
        sums.add(terms[i]);
        ++i;
    }
    w.bounds().end_step();
    *moved = moves > 0;
    return StepTotal::estimated(terms, item_count, sums);
}

// The items visited in order, the total added as they go: each searched
// as it is visited (plain), or its found nearest centroid applied (found,
// where the found terms have no room of their own).
double visit_in_order(const KclusterProblem& p, KclusterWorkspace& w, bool found,
                      LaneSet lanes, bool* moved) {
    const int item_count = p.items.item_count();
    const int* const ids = w.trial_ids();
    const int* const sizes = w.cluster_sizes();
    bool any_moved = false;
    double total = 0.0;
    for (int i = 0; i < item_count; ++i) {
        if (sizes[ids[i]] == 1) {
            if (found) w.found_nearest()[i] = ids[i];
            continue;
        }
        const Nearest n = found ? Nearest{w.found_nearest()[i], w.found_best()[i]}
                                : visit_nearest(p, w, i, nullptr, w.distances(), lanes);
        any_moved |= apply_visit(w, i, n);
        total = add_to_total(total, n.distance);
    }
    w.bounds().end_step();
    *moved = any_moved;
    return total;
}

}  // namespace

StepOutcome kcluster_step_outcome(const KclusterProblem& p, KclusterWorkspace& w,
                                  FallProof* proof, bool* moved) {
    const LaneSet lanes = active_lane_set();
    update_centroids(p, w);
    const StepStrategy s = strategy_of(w);
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (!s.finds_first()) {
        return {StepTotal::exactly(visit_in_order(p, w, false, lanes, moved)), false, none};
    }
    const int listed_moves = find_every_nearest(p, w, s, lanes);
    double before = none;
    if (s.stale && take_proved_step(p, w, s, listed_moves, proof, moved, &before)) {
        return {StepTotal::exactly(none), true, none};
    }
    if (w.previous_best() == nullptr) {
        // Found, with no room for the terms: the total is added in the visits.
        return {StepTotal::exactly(visit_in_order(p, w, true, lanes, moved)), false, none};
    }
    const StepTotal total = apply_found_in_order(p, w, moved);
    if (proof != nullptr && w.bounds().stale_own()) {
        proof->upper = certificate_of(p, w).upper_sum(total.exact());
        proof->last_proved = false;
    }
    return {total, false, before};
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
