/*
 * Cuts a range of work into contiguous parts and runs them on a team of helper threads that stay
 * alive between runs. run_parts fills in Shared, bumps its generation to wake the helpers, works
 * on part 0 itself and returns once remaining has dropped to zero. The destructor wakes the
 * helpers through the same counter, with stopping set. Shared holds a single job, so runs on one
 * team must not overlap.
 */
#include "frame/parallel_for.h"

#include <new>
#include <thread>

#include "frame/thread_setting.h"

namespace lacuna {

std::size_t configured_thread_count() {
    const int count = thread_count();
    return count < 1 ? 1 : static_cast<std::size_t>(count);
}

// Rounding down keeps every part at or above the minimum: 10 units with a minimum of 4 give 2
// parts of 5, while 3 units give 0, raised to 1.
std::size_t part_count(std::size_t count, std::size_t threads, std::size_t minimum_part) {
    if (threads <= 1 || count == 0) return 1;
    const std::size_t by_size = minimum_part == 0 ? count : count / minimum_part;
    const std::size_t parts = by_size < threads ? by_size : threads;
    return parts == 0 ? 1 : parts;
}

// What the caller hands the helpers.  A run is announced by bumping
// `generation`; each helper takes part (its index + 1) if there is one and
// counts itself off in `remaining`.
struct ThreadTeam::Shared {
    std::atomic<unsigned> generation{0};
    std::atomic<std::size_t> remaining{0};
    std::atomic<bool> stopping{false};
    PartFunction function = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    std::size_t parts = 0;
    std::unique_ptr<std::thread[]> helpers;
};

namespace {

// Helpers spin this many rounds before they block: runs follow each other
// closely within a call, and waking a blocked thread costs far more.
constexpr int kSpinRounds = 40000;

void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class T, class Done>
void wait_until(const std::atomic<T>& value, Done done) {
    for (int round = 0; round < kSpinRounds; ++round) {
        const T seen = value.load(std::memory_order_acquire);
        if (done(seen)) return;
        pause_briefly();
    }
    for (;;) {
        const T seen = value.load(std::memory_order_acquire);
        if (done(seen)) return;
        // The wait blocks only while the value still equals seen, so a change made after the load
        // is not missed.
        value.wait(seen, std::memory_order_acquire);
    }
}

}  // namespace

ThreadTeam::ThreadTeam(std::size_t threads) noexcept {
    if (threads <= 1) return;
    shared_.reset(new (std::nothrow) Shared);
    if (!shared_) return;
    const std::size_t wanted = threads - 1;
    shared_->helpers.reset(new (std::nothrow) std::thread[wanted]);
    if (!shared_->helpers) return;
    Shared* shared = shared_.get();
    for (std::size_t h = 0; h < wanted; ++h) {
        try {
            shared->helpers[h] = std::thread([shared, h]() noexcept {
                // Matches the counter's starting value, so a helper that first runs after the
                // first bump still notices that run.
                unsigned seen = 0;
                for (;;) {
                    wait_until(shared->generation, [&](unsigned g) { return g != seen; });
                    seen = shared->generation.load(std::memory_order_acquire);
                    if (shared->stopping.load(std::memory_order_acquire)) return;
                    const std::size_t part = h + 1;
                    if (part < shared->parts) {
                        const std::size_t begin = part_begin(shared->count, shared->parts, part);
                        const std::size_t end = part_begin(shared->count, shared->parts, part + 1);
                        if (begin < end) shared->function(shared->context, begin, end);
                    }
                    // Helpers without a part count off too, because remaining starts at the helper
                    // count: with 3 helpers and 2 parts, one works and all three decrement. The
                    // one that gets 1 back was last and wakes the caller.
                    if (shared->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                        shared->remaining.notify_one();
                    }
                }
            });
        } catch (...) {
            break;  // a smaller team
        }
        ++helper_count_;
    }
}

ThreadTeam::~ThreadTeam() {
    if (helper_count_ == 0) return;
    // Must precede the bump, since helpers look at stopping only after seeing a new generation.
    shared_->stopping.store(true, std::memory_order_release);
    shared_->generation.fetch_add(1, std::memory_order_acq_rel);
    shared_->generation.notify_all();
    for (std::size_t h = 0; h < helper_count_; ++h) {
        try {
            shared_->helpers[h].join();
        } catch (...) {
            // Joining a started thread from another one does not fail.
        }
    }
}

void ThreadTeam::run_parts(std::size_t count, std::size_t parts, PartFunction function,
                           void* context) noexcept {
    if (parts > size()) parts = size();
    if (parts > count) parts = count;
    if (parts <= 1) {
        if (count != 0) function(context, 0, count);
        return;
    }
    Shared& shared = *shared_;
    shared.function = function;
    shared.context = context;
    shared.count = count;
    shared.parts = parts;
    // Relaxed is enough here: the bump below publishes this store and the plain fields above to
    // the helpers, so it has to come last.
    shared.remaining.store(helper_count_, std::memory_order_relaxed);
    shared.generation.fetch_add(1, std::memory_order_acq_rel);
    shared.generation.notify_all();
    function(context, 0, part_begin(count, parts, 1));
    wait_until(shared.remaining, [](std::size_t left) { return left == 0; });
}

}  // namespace lacuna
