/*
 * Runs k-medoids from arguments to outputs: the arguments are checked, the scratch is taken, then
 * one greedy start or several random ones are improved by pam_swap. One MedoidSet over the scratch
 * arrays carries the state from step to step, and it must be settled before pam_swap reads its
 * nearest and second distances. The caller's outputs are written last, after every check that can
 * fail.
 */
#include "partition/pam.h"

#include <algorithm>

#include "runtime/scratch.h"
#include "numeric/random.h"
#include "numeric/shuffle_index.h"
#include "partition/medoid_set.h"
#include "partition/pam_build.h"
#include "partition/pam_swap.h"
#include "partition/pam_team.h"

namespace lacuna {

namespace {

// k distinct items into medoids: the first k entries of a partial
// shuffle of 0 .. n-1 (`order`, n ints of scratch).
void random_medoids(int k, int n, int* order, int* medoids) {
    for (int i = 0; i < n; ++i) order[i] = i;
    for (int j = 0; j < k; ++j) {
        // Entries before j are already drawn and r is taken from j on, so the swap keeps order a
        // permutation and no item comes up twice.
        const int r = shuffle_index(j, uniform_random(), n);
        std::swap(order[j], order[r]);
        medoids[j] = order[j];
    }
}

}  // namespace

Status pam_arguments(int cluster_count, int item_count, char start, int passes) {
    if (!is_pam_start(start)) return Status::unknown_code;
    if (item_count < 2 || cluster_count < 1 || cluster_count > item_count) {
        return Status::bad_input;
    }
    if (start == 'r' && passes < 1) return Status::bad_input;
    return Status::ok;
}

Status pam(int cluster_count, int item_count, const double* const* distances, char start,
           int passes, int* medoids, int* cluster_ids, double* error, int* found) {
    const Status checked = pam_arguments(cluster_count, item_count, start, passes);
    if (checked != Status::ok) return checked;
    const int k = cluster_count;
    const int n = item_count;
    auto set_medoids = Scratch<int>::allocate_int(k);
    auto slot_of = Scratch<int>::allocate_int(n);
    auto nearest = Scratch<int>::allocate_int(n);
    auto nearest_distance = Scratch<double>::allocate_int(n);
    auto second_distance = Scratch<double>::allocate_int(n);
    if (!set_medoids || !slot_of || !nearest || !nearest_distance || !second_distance) {
        return Status::out_of_memory;
    }
    Scratch<int> order, best_medoids;
    if (start == 'r') {
        order = Scratch<int>::allocate_int(n);
        best_medoids = Scratch<int>::allocate_int(k);
        if (!order || !best_medoids) return Status::out_of_memory;
    }
    // The k doubles per member hold the losses of the search by columns; the k + 1 per candidate
    // hold the shared change and the k losses of the search by rows.
    PamTeam team(n, k, k + 1);
    if (!team.ok()) return Status::out_of_memory;

    const TriangleDistances d(distances);
    MedoidSet set{k, n, set_medoids.get(), slot_of.get(), nearest.get(),
                  nearest_distance.get(), second_distance.get()};
    double total = 0.0;
    int reached = 1;
    if (start == 'b') {
        pam_build(d, set, team);
        total = pam_swap(d, set, team);
    } else {
        for (int pass = 0; pass < passes; ++pass) {
            random_medoids(k, n, order.get(), set.medoids);
            set.settle(d);
            const double pass_total = pam_swap(d, set, team);
            // Medoids are compared slot by slot. If three passes end at totals 12, 10 and 10, the
            // last two at the same medoids, reached goes 1, 1, 2. Other medoids with an equal
            // total change nothing, so the earlier ones stay.
            if (pass > 0 && std::equal(set.medoids, set.medoids + k, best_medoids.get())) {
                reached += 1;
            } else if (pass == 0 || ranks_before(pass_total, total)) {
                std::copy(set.medoids, set.medoids + k, best_medoids.get());
                total = pass_total;
                reached = 1;
            }
        }
        // The set still holds the last pass's medoids, so the best are put back and settled again
        // to give the cluster numbers that match them.
        std::copy(best_medoids.get(), best_medoids.get() + k, set.medoids);
        set.settle(d);
    }
    std::copy(set.medoids, set.medoids + k, medoids);
    std::copy(set.nearest, set.nearest + n, cluster_ids);
    *error = total;
    *found = reached;
    return Status::ok;
}

}  // namespace lacuna
