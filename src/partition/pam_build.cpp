/*
 * Chooses medoids greedily, one per step: the team's members each scan a block of candidates, the
 * blocks' bests are compared in order, and the winner updates every item's distance to its nearest
 * chosen medoid before the next step starts. The scan adds up by rows when the team has candidate
 * sums and by columns otherwise. During a scan the set is only read; it changes between runs.
 */
#include "partition/pam_build.h"

#include <limits>

#include "partition/candidate_rows.h"

namespace lacuna {

namespace {

// The first best non-medoid of [begin, end) given each candidate's total.
CandidateBest lowest_total(const MedoidSet& set, int begin, int end, const double* totals) {
    CandidateBest best{0.0, -1, -1};
    for (int c = begin; c < end; ++c) {
        if (set.slot_of[c] >= 0) continue;
        // The first candidate is taken without a comparison, so even a total that is NaN yields
        // one; on a later tie the lower c stays.
        if (best.candidate < 0 || ranks_before(totals[c], best.value)) {
            best = CandidateBest{totals[c], c, -1};
        }
    }
    return best;
}

// The same totals from the candidates' rows and columns, one candidate
// at a time.
CandidateBest lowest_total_by_columns(const TriangleDistances& d, const MedoidSet& set,
                                      int begin, int end) {
    const int n = set.item_count;
    const double* const near = set.nearest_distance;
    CandidateBest best{0.0, -1, -1};
    for (int c = begin; c < end; ++c) {
        if (set.slot_of[c] >= 0) continue;
        double total = 0.0;
        // With near 0, 4, 5 and distances 4, 0, 1 to c, the total is 0 + 0 + 1 = 1.
        for (int o = 0; o < n; ++o) total += smaller(near[o], d(o, c));
        if (best.candidate < 0 || ranks_before(total, best.value)) {
            best = CandidateBest{total, c, -1};
        }
    }
    return best;
}

}  // namespace

void pam_build(const TriangleDistances& d, MedoidSet& set, PamTeam& team) {
    const int n = set.item_count;
    // nearest_distance serves as the distance to the medoids chosen so
    // far, slot_of as the mark of a chosen item.
    double* const near = set.nearest_distance;
    for (int o = 0; o < n; ++o) {
        // Infinity lets any finite distance win in the first step, whose totals are then plain
        // sums of distances.
        near[o] = std::numeric_limits<double>::infinity();
        set.slot_of[o] = -1;
    }
    for (int step = 0; step < set.cluster_count; ++step) {
        team.run([&](std::size_t member, std::size_t members) noexcept {
            const int begin = static_cast<int>(part_begin(n, members, member));
            const int end = static_cast<int>(part_begin(n, members, member + 1));
            double* const totals = team.candidate_sums();
            if (totals == nullptr) {
                team.best(member) = lowest_total_by_columns(d, set, begin, end);
                return;
            }
            // Each member clears and fills only its own block of the shared array, so the members
            // need no locking.
            for (int c = begin; c < end; ++c) totals[c] = 0.0;
            for_candidate_items_by_rows(d.rows(), n, begin, end,
                                        [&](int c, int o, double distance) {
                                            totals[c] += smaller(near[o], distance);
                                        });
            team.best(member) = lowest_total(set, begin, end, totals);
        });
        CandidateBest chosen{0.0, -1, -1};
        for (std::size_t m = 0; m < team.members(); ++m) {
            const CandidateBest& best = team.best(m);
            // A block that is empty or holds only chosen medoids has no candidate to offer.
            if (best.candidate < 0) continue;
            if (chosen.candidate < 0 || ranks_before(best.value, chosen.value)) chosen = best;
        }
        const int c = chosen.candidate;  // k <= n: a candidate is left
        set.medoids[step] = c;
        set.slot_of[c] = step;
        for (int o = 0; o < n; ++o) near[o] = smaller(near[o], d(o, c));
    }
    set.settle(d);
}

}  // namespace lacuna
