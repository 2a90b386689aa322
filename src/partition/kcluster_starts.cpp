#include "partition/kcluster_starts.h"

#include "numeric/random.h"
#include "partition/centroid_assignment.h"

namespace lacuna {

namespace {

// Item `item` into centroid slot `slot`, values and mask (0 where missing).
void copy_item_to_slot(const KclusterProblem& p, KclusterWorkspace& w, int item,
                       int slot) {
    const ItemView& items = p.items;
    const int features = items.feature_count();
    for (int k = 0; k < features; ++k) {
        const bool present = items.present(item, k);
        double& value = items.items_are_rows() ? w.centroids()[slot][k] : w.centroids()[k][slot];
        int& flag = items.items_are_rows() ? w.centroid_mask()[slot][k] : w.centroid_mask()[k][slot];
        value = present ? items.value(item, k) : 0.0;
        flag = present ? 1 : 0;
    }
}

// out(i, d) for items [begin, stop) with d their distances to centroid
// slots 0 .. count-1: complete items in groups where the packed
// centroids take them so (the same bits), the others one by one; items
// for which settled(i) is true are passed over.
template <class Out, class Settled>
void items_to_slots(const KclusterProblem& p, KclusterWorkspace& w, int count, int begin,
                    int stop, PanelProbe* probe, double* d, Out& out, Settled& settled) {
    constexpr int kGroup = CentroidBounds::kSweptTogether;
    int group[kGroup];
    double* rows[kGroup];
    int grouped = 0;
    const auto flush = [&] {
        if (grouped == 0) return;
        if (kcluster_complete_distances(p, w, group, grouped, count, probe, rows)) {
            for (int u = 0; u < grouped; ++u) out(group[u], rows[u]);
        } else {
            for (int u = 0; u < grouped; ++u) {
                kcluster_item_distances(p, w, group[u], count, probe, d);
                out(group[u], d);
            }
        }
        grouped = 0;
    };
    for (int i = begin; i < stop; ++i) {
        if (settled(i)) continue;
        if (w.complete_items() != nullptr && w.complete_items()[i] != 0) {
            group[grouped++] = i;
            if (grouped == kGroup) flush();
            continue;
        }
        kcluster_item_distances(p, w, i, count, probe, d);
        out(i, d);
    }
    flush();
}

// out(i, d) for every item with d its distances to centroid slots
// 0 .. count-1 (packed first), on the workspace's team where it has one.
template <class Out, class Settled>
void over_items_to_slots(const KclusterProblem& p, KclusterWorkspace& w, int count,
                         Out&& out, Settled&& settled) {
    if (w.centroid_panels().ok()) w.centroid_panels().pack(w.centroid_items(), count);
    const int item_count = p.items.item_count();
    if (w.team().active()) {
        w.team().run_items(0, item_count, [&](int begin, int stop, PanelProbe* probe,
                                                  double* d) {
            items_to_slots(p, w, count, begin, stop, probe, d, out, settled);
        });
        return;
    }
    items_to_slots(p, w, count, 0, item_count, nullptr, w.distances(), out, settled);
}

template <class Out>
void over_items_to_slots(const KclusterProblem& p, KclusterWorkspace& w, int count,
                         Out&& out) {
    over_items_to_slots(p, w, count, out, [](int) { return false; });
}

// The seeding weight of an item to a seed: the measure itself where its
// values are squared distances already, else the distance squared.
class SlotWeights final : public SeedingWeights {
public:
    SlotWeights(const KclusterProblem& p, KclusterWorkspace& w) : p_(p), w_(w) {}
    void to_items(const int* candidates, int count, double* rows,
                  const SeedingLeast* least) override {
        for (int c = 0; c < count; ++c) copy_item_to_slot(p_, w_, candidates[c], c);
        const auto n = static_cast<std::size_t>(p_.items.item_count());
        const bool squared = p_.start.measure_is_squared;
        const auto out = [&](int i, const double* d) {
            for (int c = 0; c < count; ++c) {
                rows[static_cast<std::size_t>(c) * n + static_cast<std::size_t>(i)] =
                    squared ? d[c] : d[c] * d[c];
            }
        };
        SeedingBounds& bounds = w_.start_scratch().seeding_bounds();
        if (least == nullptr || !squared ||
            !bounds.for_candidates(p_.items, w_.measure(), candidates, count, *least)) {
            over_items_to_slots(p_, w_, count, out);
            return;
        }
        // An item every candidate is proved no nearer to than its seed
        // keeps its least weight for each.
        over_items_to_slots(p_, w_, count, out, [&](int i) {
            if (!bounds.settles(i, *least)) return false;
            for (int c = 0; c < count; ++c) {
                rows[static_cast<std::size_t>(c) * n + static_cast<std::size_t>(i)] =
                    least->weight[i];
            }
            return true;
        });
    }

private:
    const KclusterProblem& p_;
    KclusterWorkspace& w_;
};

// Gives every empty cluster, in ascending order, the item farthest from
// its start (by `far`) among the clusters of two or more items.
void fill_empty_clusters(const KclusterProblem& p, KclusterWorkspace& w, double* far) {
    const int item_count = p.items.item_count();
    int* const ids = w.trial_ids();
    int* const sizes = w.cluster_sizes();
    for (int j = 0; j < p.cluster_count; ++j) sizes[j] = 0;
    for (int i = 0; i < item_count; ++i) sizes[ids[i]] += 1;
    for (int j = 0; j < p.cluster_count; ++j) {
        if (sizes[j] > 0) continue;
        int farthest = -1;
        for (int i = 0; i < item_count; ++i) {
            if (sizes[ids[i]] < 2) continue;
            if (farthest < 0 || far[i] > far[farthest]) farthest = i;
        }
        // k <= items: some cluster holds two or more while one is empty.
        sizes[ids[farthest]] -= 1;
        ids[farthest] = j;
        sizes[j] = 1;
        far[farthest] = 0.0;
    }
}

void start_from_seeds(const KclusterProblem& p, KclusterWorkspace& w) {
    if (!w.start_scratch().seeding_bounds_ready()) {
        w.start_scratch().seeding_bounds().ready(p.items, w.measure(), w.measure().weights());
        w.start_scratch().set_seeding_bounds_ready();
    }
    SlotWeights weights(p, w);
    w.seeding().seed(w.start_uniforms(), weights);
    const int item_count = p.items.item_count();
    for (int i = 0; i < item_count; ++i) w.trial_ids()[i] = w.seeding().nearest(i);
    fill_empty_clusters(p, w, w.seeding().weights_all());
}

void start_from_centroids(const KclusterProblem& p, KclusterWorkspace& w) {
    const int k = p.cluster_count;
    const bool by_rows = p.items.items_are_rows();
    const int features = p.items.feature_count();
    for (int j = 0; j < k; ++j) {
        for (int f = 0; f < features; ++f) {
            const int row = by_rows ? j : f;
            const int column = by_rows ? f : j;
            const bool present = p.start.centroid_mask[row][column] != 0;
            w.centroids()[row][column] = present ? p.start.centroids[row][column] : 0.0;
            w.centroid_mask()[row][column] = present ? 1 : 0;
        }
    }
    over_items_to_slots(p, w, k, [&](int i, const double* d) {
        const int nearest = least_distance(d, k);
        w.trial_ids()[i] = nearest;
        w.start_distances()[i] = d[nearest];
    });
    fill_empty_clusters(p, w, w.start_distances());
}

}  // namespace

bool kcluster_take_start(const KclusterProblem& p, KclusterWorkspace& w) {
    return w.start_scratch().take(p.start.kind, p.items.item_count(), p.cluster_count);
}

void kcluster_draw_start(const KclusterProblem& p, KclusterWorkspace& w) {
    switch (p.start.kind) {
        case StartKind::random_assignment:
            random_assignment(p.cluster_count, p.items.item_count(), w.trial_ids());
            return;
        case StartKind::kmeans_plus_plus: {
            const int draws = seeding_draws(p.cluster_count);
            for (int u = 0; u < draws; ++u) w.start_uniforms()[u] = uniform_random();
            return;
        }
        case StartKind::given_centroids:
            return;
    }
}

void kcluster_finish_start(const KclusterProblem& p, KclusterWorkspace& w) {
    switch (p.start.kind) {
        case StartKind::random_assignment:
            return;
        case StartKind::kmeans_plus_plus:
            start_from_seeds(p, w);
            return;
        case StartKind::given_centroids:
            start_from_centroids(p, w);
            return;
    }
}

}  // namespace lacuna
