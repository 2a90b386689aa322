#include "partition/single_moves.h"

#include "partition/centroid_bounds.h"
#include "partition/cluster_centroids.h"
#include "partition/step_total.h"

namespace lacuna {

namespace {

// A move must lower the total by more than this share of the item's own
// term: the rounding of the distances and of the updated centroids cannot
// then make moves that go round in a circle.
constexpr double kLeastGain = 0x1p-30;

// More sweeps than a pass could need: the total falls at every move.
constexpr int kMostSweeps = 1000;

// Centroid j's mean moved by taking item i in (sign +1) or out (-1),
// from `count` members before.
void update_mean(const KclusterProblem& p, KclusterWorkspace& w, int j, int i,
                 int count, int sign) {
    const bool by_rows = p.items.items_are_rows();
    const int features = p.items.feature_count();
    const double after = static_cast<double>(count + sign);
    for (int f = 0; f < features; ++f) {
        double& c = by_rows ? w.centroids()[j][f] : w.centroids()[f][j];
        const double sum = c * static_cast<double>(count) + sign * p.items.value(i, f);
        c = sum / after;
    }
}

double join_factor(int size) {
    const double n = static_cast<double>(size);
    return n / (n + 1.0);
}

// Where item i (with distances d) would move; its own cluster when no
// move lowers the total enough.
int best_move(KclusterWorkspace& w, int own, const double* d, int cluster_count) {
    const int* const sizes = w.cluster_sizes();
    const double* const factors = w.join_factors();
    const double na = static_cast<double>(sizes[own]);
    const double leave = d[own] * (na / (na - 1.0));
    int best = own;
    double best_join = leave - leave * kLeastGain;
    for (int j = 0; j < cluster_count; ++j) {
        if (j == own) continue;
        const double join = d[j] * factors[j];
        if (join < best_join) {
            best = j;
            best_join = join;
        }
    }
    return best;
}

}  // namespace

bool single_moves_apply(const KclusterProblem& p, bool measure_is_squared) {
    if (p.rule != CentroidRule::mean || !measure_is_squared) return false;
    const int item_count = p.items.item_count();
    for (int i = 0; i < item_count; ++i) {
        if (!p.items.complete(i)) return false;
    }
    return true;
}

void single_moves_numbering(const KclusterProblem& p, KclusterWorkspace& w) {
    const int item_count = p.items.item_count();
    const int k = p.cluster_count;
    int* const ids = w.trial_ids();
    int* const number = w.renumbered();
    for (int j = 0; j < k; ++j) number[j] = -1;
    int next = 0;
    for (int i = 0; i < item_count; ++i) {
        int& n = number[ids[i]];
        if (n < 0) n = next++;
        ids[i] = n;
    }
    // Clusters without items (a host's start may leave one empty) come
    // last.
    for (int j = 0; j < k; ++j) {
        if (number[j] < 0) number[j] = next++;
    }
    for (int j = 0; j < k; ++j) w.cluster_sizes()[j] = 0;
    for (int i = 0; i < item_count; ++i) w.cluster_sizes()[ids[i]] += 1;
}

double kcluster_single_moves(const KclusterProblem& p, KclusterWorkspace& w,
                             double total) {
    const ItemView& items = p.items;
    const int item_count = items.item_count();
    const int k = p.cluster_count;
    int* const ids = w.trial_ids();
    int* const sizes = w.cluster_sizes();
    single_moves_numbering(p, w);
    // An empty cluster has no mean to move items to.
    for (int j = 0; j < k; ++j) {
        if (sizes[j] == 0) return total;
    }
    double* const factors = w.join_factors();
    for (int j = 0; j < k; ++j) factors[j] = join_factor(sizes[j]);
    cluster_means(k, items.rows(), items.columns(), items.data(), items.mask(), ids,
                  w.centroids(), w.centroid_mask(), items.transpose());
    if (w.centroid_panels().ok()) w.centroid_panels().pack(w.centroid_items(), k);
    constexpr int kGroup = CentroidBounds::kSweptTogether;
    bool any = false;
    // Tests since the last move: an item's test depends only on the
    // partition and the means, so once every item has been tested since
    // the last move, the rest of the sweep would move none.
    int quiet = 0;
    for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
        bool moved = false;
        for (int first = 0; first < item_count && quiet < item_count; first += kGroup) {
            const int count = item_count - first < kGroup ? item_count - first : kGroup;
            int group[kGroup];
            double* rows[kGroup];
            for (int u = 0; u < count; ++u) group[u] = first + u;
            bool batched = kcluster_complete_distances(p, w, group, count, k, nullptr, rows);
            for (int u = 0; u < count && quiet < item_count; ++u) {
                const int i = group[u];
                const int own = ids[i];
                ++quiet;
                if (sizes[own] < 2) continue;
                // After a move in this group the others' distances are
                // taken afresh.
                const double* d = rows[u];
                if (!batched) {
                    kcluster_item_distances(p, w, i, k, nullptr, w.distances());
                    d = w.distances();
                }
                const int to = best_move(w, own, d, k);
                if (to == own) continue;
                quiet = 0;
                update_mean(p, w, own, i, sizes[own], -1);
                update_mean(p, w, to, i, sizes[to], +1);
                sizes[own] -= 1;
                sizes[to] += 1;
                factors[own] = join_factor(sizes[own]);
                factors[to] = join_factor(sizes[to]);
                ids[i] = to;
                if (w.centroid_panels().ok()) {
                    w.centroid_panels().repack(w.centroid_items(), own);
                    w.centroid_panels().repack(w.centroid_items(), to);
                }
                moved = true;
                batched = false;
            }
        }
        any |= moved;
        if (!moved || quiet >= item_count) break;
    }
    if (!any) return total;
    // The new partition numbered as a start is, and its total from its
    // exact means.
    single_moves_numbering(p, w);
    cluster_means(k, items.rows(), items.columns(), items.data(), items.mask(), ids,
                  w.centroids(), w.centroid_mask(), items.transpose());
    double sum = 0.0;
    for (int i = 0; i < item_count; ++i) {
        sum = add_to_total(sum, w.measure()(items, i, w.centroid_items(), ids[i]));
    }
    return sum;
}

}  // namespace lacuna
