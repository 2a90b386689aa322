// Counters by which the members of a run by member follow each other.
//
// A member that has finished the first v pieces of some work advances its
// counter to v; another waits until the counter reaches what it needs.
// Advancing publishes everything the member wrote before it to whoever
// sees the new value.  Each counter has a cache line of its own, so that
// waiting on one does not slow the writes to another.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>

#include "runtime/pause.h"

namespace lacuna {

class ProgressCounters {
public:
    // Room for `count` counters; check ok().
    explicit ProgressCounters(std::size_t count) noexcept
        : counters_(new (std::nothrow) Counter[count == 0 ? 1 : count]), count_(count) {}
    bool ok() const { return counters_ != nullptr; }

    // Sets the first `count` counters to 0.  Called before the run that
    // uses them starts, which publishes the values to its members.
    void reset(std::size_t count) {
        for (std::size_t c = 0; c < count && c < count_; ++c) {
            counters_[c].value.store(0, std::memory_order_relaxed);
        }
    }
    void advance(std::size_t index, std::size_t value) {
        counters_[index].value.store(value, std::memory_order_release);
    }
    // Spins a little, then yields the core, so that a member whose thread
    // shares a core with the waiter gets to run.
    void wait_for(std::size_t index, std::size_t value) const {
        const std::atomic<std::size_t>& counter = counters_[index].value;
        for (int round = 0; counter.load(std::memory_order_acquire) < value; ++round) {
            if (round < kSpinRounds) {
                pause_briefly();
            } else {
                std::this_thread::yield();
            }
        }
    }

private:
    static constexpr int kSpinRounds = 4000;
    struct alignas(64) Counter {
        std::atomic<std::size_t> value{0};
    };

    std::unique_ptr<Counter[]> counters_;
    std::size_t count_ = 0;
};

}  // namespace lacuna
