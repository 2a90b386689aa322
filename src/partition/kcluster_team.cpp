/*
 * Sets up and lets go the thread team with its per-thread scratch. reserve comes first, as
 * ready_probes fills the slots it counted; a failure in either ends in release, leaving the team
 * inactive.
 */
#include "partition/kcluster_team.h"

#include <cstdint>
#include <new>

namespace lacuna {

bool KclusterTeam::reserve(std::size_t threads, int cluster_count) {
    // Each thread's distances on cache lines of their own: threads writing
    // to one line would take it from each other at every item.
    constexpr std::size_t kLine = 8;  // doubles
    // Rounded up to whole lines: 10 clusters give 17 / 8 * 8 = 16 doubles.
    distance_stride_ = (static_cast<std::size_t>(cluster_count) + kLine - 1) / kLine * kLine;
    distance_store_ = Scratch<double>::allocate(threads * distance_stride_ + kLine);
    team_.reset(new (std::nothrow) ThreadTeam(threads));
    probes_.reset(new (std::nothrow) PanelProbe[threads]);
    busy_.reset(new (std::nothrow) std::atomic<bool>[threads]());
    // A team of one thread is given up too, as it would gain nothing.
    if (!distance_store_ || !team_ || !probes_ || !busy_ || team_->size() <= 1) {
        release();
        return false;
    }
    slot_count_ = threads;
    distances_ = distance_store_.get();
    const std::size_t misalignment =
        reinterpret_cast<std::uintptr_t>(distances_) % (kLine * sizeof(double));
    // Moves up to the next line, using the spare kLine doubles: 16 bytes past a boundary means 8 -
    // 2 = 6 doubles forward.
    if (misalignment != 0) distances_ += kLine - misalignment / sizeof(double);
    return true;
}

bool KclusterTeam::ready_probes(const PanelSweep& panels) {
    for (std::size_t t = 0; t < slot_count_; ++t) {
        probes_[t] = PanelProbe(panels);
        if (!probes_[t].ok()) {
            release();
            return false;
        }
    }
    return true;
}

void KclusterTeam::release() {
    team_.reset();
    probes_.reset();
    busy_.reset();
    slot_count_ = 0;
    distances_ = nullptr;
}

}  // namespace lacuna
