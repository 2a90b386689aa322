#include "partition/kmedoids.h"

#include <cfloat>
#include <memory>
#include <new>

#include "runtime/scratch.h"
#include "numeric/random.h"
#include "partition/cluster_medoids.h"
#include "partition/cycle_watch.h"

namespace lacuna {

namespace {

// Every number in 0 .. cluster_count - 1 and every cluster used; `seen`
// is cluster_count ints of scratch.
bool usable_start(const int* cluster_ids, int item_count, int cluster_count,
                  int* seen) {
    for (int j = 0; j < cluster_count; ++j) seen[j] = 0;
    for (int i = 0; i < item_count; ++i) {
        const int cluster = cluster_ids[i];
        if (cluster < 0 || cluster >= cluster_count) return false;
        seen[cluster] = 1;
    }
    for (int j = 0; j < cluster_count; ++j) {
        if (seen[j] == 0) return false;
    }
    return true;
}

// medoids[j] = the lowest-numbered member of cluster j.  The medoid search
// keeps this when no member's sum beats the largest finite double (sums
// that are infinite or NaN), so every cluster has a medoid among its own
// members; otherwise that member wins the first comparison anyway.
void first_members(int cluster_count, int item_count, const int* ids,
                   int* medoids) {
    for (int j = 0; j < cluster_count; ++j) medoids[j] = -1;
    for (int i = item_count - 1; i >= 0; --i) medoids[ids[i]] = i;
}

struct MedoidWorkspace {
    int* working_ids;
    int* saved_ids;
    int* medoids;
    double* medoid_errors;
    ThreadTeam* team;  // for the medoid searches; null: this thread
};

// Iterates one pass from working_ids: medoids of the current clusters,
// then every item to its nearest medoid (a medoid always to its own
// cluster), until the total stops falling or the assignment comes back to
// a saved one.  Returns the total of the last step.
double iterate_pass(int cluster_count, int item_count,
                    const double* const* distances, const MedoidWorkspace& w) {
    int* const ids = w.working_ids;
    CycleWatch watch(w.saved_ids, ids, item_count);
    double previous_total = DBL_MAX;
    for (;;) {
        double total = 0.0;
        watch.start_step();
        first_members(cluster_count, item_count, ids, w.medoids);
        cluster_medoids(cluster_count, item_count, distances, ids, w.medoids,
                        w.medoid_errors, w.team);
        for (int i = 0; i < item_count; ++i) {
            double best = DBL_MAX;
            for (int t = 0; t < cluster_count; ++t) {
                const int medoid = w.medoids[t];
                if (medoid == i) {
                    ids[i] = t;
                    best = 0.0;
                    break;
                }
                const double d = i > medoid ? distances[i][medoid]
                                            : distances[medoid][i];
                if (best > d) {
                    ids[i] = t;
                    best = d;
                }
            }
            total += best;
        }
        if (total >= previous_total) return total;
        if (watch.back_at_saved()) return total;
        previous_total = total;
    }
}

// Takes the pass's solution as the best: medoid item numbers into
// cluster_ids, its cluster numbers into cluster_numbers.  working_ids may
// be cluster_ids itself; each entry is read before it is overwritten.
void keep_solution(const MedoidWorkspace& w, int item_count,
                   int* cluster_ids, int* cluster_numbers) {
    for (int i = 0; i < item_count; ++i) {
        const int cluster = w.working_ids[i];
        cluster_numbers[i] = cluster;
        cluster_ids[i] = w.medoids[cluster];
    }
}

bool same_solution(const MedoidWorkspace& w, int item_count,
                   const int* cluster_ids) {
    for (int i = 0; i < item_count; ++i) {
        if (cluster_ids[i] != w.medoids[w.working_ids[i]]) return false;
    }
    return true;
}

}  // namespace

Status kmedoids(int cluster_count, int item_count,
                const double* const* distances, int passes, int* cluster_ids,
                int* cluster_numbers, double* error, int* found) {
    if (item_count < 2 || cluster_count < 1 || item_count < cluster_count) {
        return Status::bad_input;
    }
    auto saved_ids = Scratch<int>::allocate_int(item_count);
    auto medoids = Scratch<int>::allocate_int(cluster_count);
    auto medoid_errors = Scratch<double>::allocate_int(cluster_count);
    if (!saved_ids || !medoids || !medoid_errors) return Status::out_of_memory;
    Scratch<int> trial_ids;
    int* working_ids = cluster_ids;
    if (passes > 1) {
        trial_ids = Scratch<int>::allocate_int(item_count);
        if (!trial_ids) return Status::out_of_memory;
        working_ids = trial_ids.get();
    }
    if (passes == 0 &&
        !usable_start(cluster_ids, item_count, cluster_count, medoids.get())) {
        return Status::bad_input;
    }

    // A team for the whole call when the host asks for threads (without
    // one, or with fewer threads than asked, the same results).
    const std::size_t threads = medoid_search_threads(cluster_count, item_count);
    std::unique_ptr<ThreadTeam> team;
    if (threads > 1) team.reset(new (std::nothrow) ThreadTeam(threads));
    const MedoidWorkspace w{working_ids, saved_ids.get(), medoids.get(),
                            medoid_errors.get(), team.get()};
    *error = DBL_MAX;
    int reached = 1;
    int pass = 0;
    do {  // at least one pass, whatever passes says
        if (passes != 0) random_assignment(cluster_count, item_count, working_ids);
        const double total =
            iterate_pass(cluster_count, item_count, distances, w);
        if (pass == 0) {
            keep_solution(w, item_count, cluster_ids, cluster_numbers);
            *error = total;
            reached = 1;
        } else if (same_solution(w, item_count, cluster_ids)) {
            reached += 1;
        } else if (total < *error) {
            keep_solution(w, item_count, cluster_ids, cluster_numbers);
            *error = total;
            reached = 1;
        }
    } while (++pass < passes);
    *found = reached;
    return Status::ok;
}

}  // namespace lacuna
