#include "partition/pam_swap.h"

#include "partition/candidate_rows.h"

namespace lacuna {

namespace {

// The best swap whose incoming item lies in [begin, end); `loss` is k
// doubles of scratch.
CandidateBest best_swap_in(const TriangleDistances& d, const MedoidSet& set, int begin,
                           int end, double* loss) {
    const int n = set.item_count;
    const int k = set.cluster_count;
    CandidateBest best{0.0, -1, -1};  // only a change below 0 counts
    for (int c = begin; c < end; ++c) {
        if (set.slot_of[c] >= 0) continue;
        for (int s = 0; s < k; ++s) loss[s] = 0.0;
        double shared = 0.0;
        for (int o = 0; o < n; ++o) {
            const double to_c = d(o, c);
            const double now = set.nearest_distance[o];
            if (to_c < now) {
                shared += to_c - now;
            } else {
                loss[set.nearest[o]] += smaller(set.second_distance[o], to_c) - now;
            }
        }
        for (int s = 0; s < k; ++s) {
            const double change = shared + loss[s];
            if (change < best.value) best = CandidateBest{change, c, s};
        }
    }
    return best;
}

// The same from the triangle read by rows: `sums` holds k + 1 doubles per
// candidate, its shared change then its k losses, each summed over the
// items in ascending order as above.
CandidateBest best_swap_by_rows(const TriangleDistances& d, const MedoidSet& set, int begin,
                                int end, double* sums) {
    const int k = set.cluster_count;
    const std::size_t width = static_cast<std::size_t>(k) + 1;
    for (std::size_t i = static_cast<std::size_t>(begin) * width;
         i < static_cast<std::size_t>(end) * width; ++i) {
        sums[i] = 0.0;
    }
    for_candidate_items_by_rows(
        d.rows(), set.item_count, begin, end, [&](int c, int o, double to_c) {
            double* const own = sums + static_cast<std::size_t>(c) * width;
            const double now = set.nearest_distance[o];
            if (to_c < now) {
                own[0] += to_c - now;
            } else {
                own[1 + set.nearest[o]] += smaller(set.second_distance[o], to_c) - now;
            }
        });
    CandidateBest best{0.0, -1, -1};
    for (int c = begin; c < end; ++c) {
        if (set.slot_of[c] >= 0) continue;
        const double* const own = sums + static_cast<std::size_t>(c) * width;
        for (int s = 0; s < k; ++s) {
            const double change = own[0] + own[1 + s];
            if (change < best.value) best = CandidateBest{change, c, s};
        }
    }
    return best;
}

// Swaps slot `slot` for `incoming` and keeps the swap when the total falls
// below `total` (then updated); otherwise restores the set.
bool keep_swap_if_lower(const TriangleDistances& d, MedoidSet& set, int slot, int incoming,
                        double& total) {
    const int leaving = set.medoids[slot];
    set.medoids[slot] = incoming;
    set.settle(d);
    const double after = set.total();
    if (after < total) {
        total = after;
        return true;
    }
    set.medoids[set.slot_of[incoming]] = leaving;
    set.settle(d);
    return false;
}

}  // namespace

double pam_swap(const TriangleDistances& d, MedoidSet& set, PamTeam& team) {
    const int n = set.item_count;
    double total = set.total();
    for (;;) {
        team.run([&](std::size_t member, std::size_t members) noexcept {
            const int begin = static_cast<int>(part_begin(n, members, member));
            const int end = static_cast<int>(part_begin(n, members, member + 1));
            double* const sums = team.candidate_sums();
            team.best(member) = sums != nullptr
                                    ? best_swap_by_rows(d, set, begin, end, sums)
                                    : best_swap_in(d, set, begin, end, team.row(member));
        });
        CandidateBest chosen{0.0, -1, -1};
        for (std::size_t m = 0; m < team.members(); ++m) {
            const CandidateBest& best = team.best(m);
            if (best.candidate >= 0 && best.value < chosen.value) chosen = best;
        }
        if (chosen.candidate < 0) return total;
        if (!keep_swap_if_lower(d, set, chosen.slot, chosen.candidate, total)) return total;
    }
}

}  // namespace lacuna
