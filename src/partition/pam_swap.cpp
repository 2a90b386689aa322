#include "partition/pam_swap.h"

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

}  // namespace

double pam_swap(const TriangleDistances& d, MedoidSet& set, PamTeam& team) {
    const int n = set.item_count;
    double total = set.total();
    for (;;) {
        team.run([&](std::size_t member, std::size_t members) noexcept {
            const int begin = static_cast<int>(part_begin(n, members, member));
            const int end = static_cast<int>(part_begin(n, members, member + 1));
            team.best(member) = best_swap_in(d, set, begin, end, team.row(member));
        });
        CandidateBest chosen{0.0, -1, -1};
        for (std::size_t m = 0; m < team.members(); ++m) {
            const CandidateBest& best = team.best(m);
            if (best.candidate >= 0 && best.value < chosen.value) chosen = best;
        }
        if (chosen.candidate < 0) return total;
        const int leaving = set.medoids[chosen.slot];
        set.medoids[chosen.slot] = chosen.candidate;
        set.settle(d);
        const double after = set.total();
        if (!(after < total)) {
            set.medoids[set.slot_of[chosen.candidate]] = leaving;
            set.settle(d);
            return set.total();
        }
        total = after;
    }
}

}  // namespace lacuna
