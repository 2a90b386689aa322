#include "partition/pam_team.h"

#include <new>

namespace lacuna {

namespace {

// About this many distance look-ups per member make a thread worth it.
constexpr std::size_t kLookupsPerMember = 1 << 15;

}  // namespace

PamTeam::PamTeam(int item_count, int row_length, int sums_per_candidate)
    : row_length_(row_length) {
    const auto n = static_cast<std::size_t>(item_count > 0 ? item_count : 0);
    if (sums_per_candidate > 0) {
        std::size_t count = 0;
        if (checked_bytes(n, static_cast<std::size_t>(sums_per_candidate), count)) {
            sums_ = Scratch<double>::allocate(count);
        }
        if (!sums_ || sums_.get() == nullptr) sums_ = Scratch<double>();
    }
    const std::size_t minimum = n == 0 ? 1 : kLookupsPerMember / n + 1;
    std::size_t wanted = part_count(n, configured_thread_count(), minimum);
    const auto length = static_cast<std::size_t>(row_length > 0 ? row_length : 0);
    if (wanted > 1) {
        // Threads only make the same results sooner: without their scratch
        // or their team, one member does all.
        std::size_t bytes = 0;
        if (checked_bytes(wanted, length, bytes)) {
            rows_ = Scratch<double>::allocate(wanted * length);
            bests_ = Scratch<CandidateBest>::allocate(wanted);
        }
        if (rows_ && bests_) {
            team_.reset(new (std::nothrow) ThreadTeam(wanted));
        }
        if (team_ && team_->size() > 1) {
            members_ = team_->size();
            return;
        }
        team_.reset();
    }
    rows_ = Scratch<double>::allocate(length);
    bests_ = Scratch<CandidateBest>::allocate(1);
    if (!bests_) rows_ = Scratch<double>();
    members_ = 1;
}

}  // namespace lacuna
