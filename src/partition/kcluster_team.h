// The state of the threaded k-means step: a team of threads and, for each
// of its threads, a slot of scratch (a probe of the packed centroids and
// room for K distances) that a piece of work takes while it runs and hands
// back.  Inactive (no team) for one thread or where any of it could not be
// had: the steps then run on the calling thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "numeric/panel_sweep.h"
#include "runtime/parallel_for.h"
#include "runtime/scratch.h"

namespace lacuna {

class KclusterTeam {
public:
    KclusterTeam() = default;

    // Takes the team of `threads` and its slots' room for `cluster_count`
    // distances each; false (nothing kept) when any of it is short.
    bool reserve(std::size_t threads, int cluster_count);
    // Readies each slot's probe of `panels`; false, and the team let go,
    // when a probe's memory is short.
    bool ready_probes(const PanelSweep& panels);
    // Lets the team go: the steps run on the calling thread.
    void release();

    bool active() const { return team_ != nullptr; }
    std::size_t size() const { return team_->size(); }

    // body(begin, stop) over pieces of [0, count) in at most `parts` pieces
    // on the team (see ThreadTeam::run).
    template <class Body>
    void run(std::size_t count, std::size_t parts, Body&& body) noexcept {
        team_->run(count, parts, static_cast<Body&&>(body));
    }

    // Runs find(begin, stop, probe, d) over pieces of items [first, end),
    // each piece in a slot of scratch of its own (probe, and room for k
    // distances at d).
    template <class Find>
    void run_items(int first, int end, Find&& find) noexcept {
        const auto count = static_cast<std::size_t>(end - first);
        const std::size_t parts = team_->size();
        team_->run(count, parts, [&](std::size_t begin, std::size_t stop) noexcept {
            // A free slot of scratch: no more pieces run at once than the
            // team has threads, and there is a slot for each.
            std::size_t slot = 0;
            bool expected = false;
            while (!busy_[slot].compare_exchange_weak(expected, true, std::memory_order_acquire,
                                                      std::memory_order_relaxed)) {
                expected = false;
                slot = slot + 1 < slot_count_ ? slot + 1 : 0;
            }
            find(first + static_cast<int>(begin), first + static_cast<int>(stop),
                 &probes_[slot], distances_ + slot * distance_stride_);
            busy_[slot].store(false, std::memory_order_release);
        });
    }

private:
    std::unique_ptr<ThreadTeam> team_;
    std::unique_ptr<PanelProbe[]> probes_;
    std::unique_ptr<std::atomic<bool>[]> busy_;
    std::size_t slot_count_ = 0;
    Scratch<double> distance_store_;
    double* distances_ = nullptr;
    std::size_t distance_stride_ = 0;  // doubles from one slot's distances to the next
};

}  // namespace lacuna
