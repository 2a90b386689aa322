#include "runtime/parallel_for.h"

#include <cstdint>
#include <new>
#include <thread>

#include "runtime/pause.h"
#include "runtime/thread_setting.h"

namespace lacuna {

std::size_t configured_thread_count() {
    const int count = thread_count();
    return count < 1 ? 1 : static_cast<std::size_t>(count);
}

std::size_t part_count(std::size_t count, std::size_t threads, std::size_t minimum_part) {
    if (threads <= 1 || count == 0) return 1;
    const std::size_t by_size = minimum_part == 0 ? count : count / minimum_part;
    const std::size_t parts = by_size < threads ? by_size : threads;
    return parts == 0 ? 1 : parts;
}

// What the caller hands the helpers.  A run's parts are claimed one at a
// time by whoever is free, the caller included, so that a thread that is
// slow to be scheduled holds up only the part it took, never one it has
// not.  The ticket packs the run's number, its part count and the next
// part to claim: a claim is a compare-and-swap on it, so it succeeds only
// for a part of the run still in progress; the run's other fields are
// read after a successful claim, when they cannot change until the part
// is finished.
struct ThreadTeam::Shared {
    static constexpr unsigned kPartBits = 20;
    static constexpr std::uint64_t kPartMask = (std::uint64_t{1} << kPartBits) - 1;
    static constexpr std::size_t kMaximumParts = kPartMask;

    std::atomic<std::uint64_t> ticket{0};  // run << 40 | parts << 20 | next
    std::atomic<std::size_t> finished{0};  // parts of this run finished
    std::atomic<bool> stopping{false};
    std::atomic<PartFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<std::size_t> count{0};
    std::unique_ptr<std::thread[]> helpers;

    // Runs by member: one claim per member index, on a line of its own,
    // holding the last round that took it.  Rounds only grow, so a claim
    // left over from an earlier round can never take an index twice.
    struct alignas(64) MemberClaim {
        std::atomic<std::uint64_t> round{0};
    };
    std::atomic<bool> by_member{false};
    std::atomic<std::uint64_t> member_round{0};
    std::unique_ptr<MemberClaim[]> member_claims;
    std::atomic<std::size_t> members{0};

    bool claim_member(std::uint64_t round, std::size_t member) {
        std::uint64_t seen = member_claims[member].round.load(std::memory_order_acquire);
        while (seen < round) {
            if (member_claims[member].round.compare_exchange_weak(
                    seen, round, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return true;
            }
        }
        return false;
    }
    void run_member(std::size_t member) {
        // Read before finishing: once every member has finished, the caller
        // may begin the next run.
        const std::size_t count = members.load(std::memory_order_relaxed);
        function.load(std::memory_order_relaxed)(context.load(std::memory_order_relaxed),
                                                 member, count);
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            finished.notify_all();
        }
    }
    // The member's own index first, then any index no thread has taken.
    void work_as_member(std::uint64_t round, std::size_t own) {
        if (claim_member(round, own)) run_member(own);
        const std::size_t count = members.load(std::memory_order_relaxed);
        for (std::size_t member = 0; member < count; ++member) {
            if (claim_member(round, member)) run_member(member);
        }
    }

    static std::uint64_t run_of(std::uint64_t t) { return t >> (2 * kPartBits); }
    static std::size_t parts_of(std::uint64_t t) { return (t >> kPartBits) & kPartMask; }
    static std::size_t next_of(std::uint64_t t) { return t & kPartMask; }

    // Claims a part of run `run`; false when it has none left (or another
    // run has begun).
    bool claim(std::uint64_t run, std::size_t& part) {
        std::uint64_t t = ticket.load(std::memory_order_acquire);
        for (;;) {
            if (run_of(t) != run || next_of(t) >= parts_of(t)) return false;
            if (ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
                part = next_of(t);
                return true;
            }
        }
    }

    // Takes parts of run `run` until none is left.
    void work_on(std::uint64_t run) {
        std::size_t part = 0;
        while (claim(run, part)) {
            const std::size_t parts = parts_of(ticket.load(std::memory_order_relaxed));
            const std::size_t total = count.load(std::memory_order_relaxed);
            const std::size_t begin = part_begin(total, parts, part);
            const std::size_t end = part_begin(total, parts, part + 1);
            if (begin < end) {
                function.load(std::memory_order_relaxed)(
                    context.load(std::memory_order_relaxed), begin, end);
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
                finished.notify_all();
            }
        }
    }
};

namespace {

// A waiting thread spins a little (runs follow each other closely within a
// call, and waking a blocked thread costs far more), then yields its core
// for a while (so that, when there are more threads than free cores, the
// one with work gets to run), and only then blocks.
constexpr int kSpinRounds = 2000;
constexpr int kYieldRounds = 2000;

template <class T, class Done>
void wait_until(const std::atomic<T>& value, Done done) {
    for (int round = 0; round < kSpinRounds; ++round) {
        if (done(value.load(std::memory_order_acquire))) return;
        pause_briefly();
    }
    for (int round = 0; round < kYieldRounds; ++round) {
        if (done(value.load(std::memory_order_acquire))) return;
        std::this_thread::yield();
    }
    for (;;) {
        const T seen = value.load(std::memory_order_acquire);
        if (done(seen)) return;
        value.wait(seen, std::memory_order_acquire);
    }
}

// Parts per thread of a run: more parts than threads let the threads that
// are running take over from one that is not.
constexpr std::size_t kPartsPerThread = 4;

}  // namespace

ThreadTeam::ThreadTeam(std::size_t threads) noexcept {
    if (threads <= 1) return;
    shared_.reset(new (std::nothrow) Shared);
    if (!shared_) return;
    const std::size_t wanted = threads - 1;
    shared_->helpers.reset(new (std::nothrow) std::thread[wanted]);
    shared_->member_claims.reset(new (std::nothrow) Shared::MemberClaim[threads]);
    if (!shared_->helpers || !shared_->member_claims) return;
    Shared* shared = shared_.get();
    for (std::size_t h = 0; h < wanted; ++h) {
        try {
            shared->helpers[h] = std::thread([shared, member = h + 1]() noexcept {
                std::uint64_t seen = 0;
                for (;;) {
                    wait_until(shared->ticket, [&](std::uint64_t t) {
                        return Shared::run_of(t) != seen;
                    });
                    seen = Shared::run_of(shared->ticket.load(std::memory_order_acquire));
                    if (shared->stopping.load(std::memory_order_acquire)) return;
                    if (shared->by_member.load(std::memory_order_relaxed)) {
                        shared->work_as_member(
                            shared->member_round.load(std::memory_order_acquire), member);
                    } else {
                        shared->work_on(seen);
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
    Shared& shared = *shared_;
    shared.stopping.store(true, std::memory_order_release);
    const std::uint64_t next_run = Shared::run_of(shared.ticket.load()) + 1;
    shared.ticket.store(next_run << (2 * Shared::kPartBits), std::memory_order_release);
    shared.ticket.notify_all();
    for (std::size_t h = 0; h < helper_count_; ++h) {
        try {
            shared.helpers[h].join();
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
    // The parts the caller asked for, cut finer for the claims.
    std::size_t pieces = parts * kPartsPerThread;
    if (pieces > count) pieces = count;
    if (pieces > Shared::kMaximumParts) pieces = Shared::kMaximumParts;
    Shared& shared = *shared_;
    shared.function.store(function, std::memory_order_relaxed);
    shared.context.store(context, std::memory_order_relaxed);
    shared.count.store(count, std::memory_order_relaxed);
    shared.finished.store(0, std::memory_order_relaxed);
    shared.by_member.store(false, std::memory_order_relaxed);
    const std::uint64_t run = publish_run(pieces);
    shared.work_on(run);
    wait_until(shared.finished, [pieces](std::size_t done) { return done == pieces; });
}

void ThreadTeam::run_members(PartFunction function, void* context) noexcept {
    if (helper_count_ == 0) {
        function(context, 0, 1);
        return;
    }
    Shared& shared = *shared_;
    shared.function.store(function, std::memory_order_relaxed);
    shared.context.store(context, std::memory_order_relaxed);
    shared.members.store(size(), std::memory_order_relaxed);
    shared.finished.store(0, std::memory_order_relaxed);
    shared.by_member.store(true, std::memory_order_relaxed);
    // A helper that reads this round also sees everything stored above.
    const std::uint64_t round = shared.member_round.load(std::memory_order_relaxed) + 1;
    shared.member_round.store(round, std::memory_order_release);
    publish_run(0);
    shared.work_as_member(round, 0);
    const std::size_t members = size();
    wait_until(shared.finished, [members](std::size_t done) { return done == members; });
}

// Starts the next run with `pieces` parts to claim from the ticket (none
// for a run by member) and wakes the helpers; returns the run's number.
std::uint64_t ThreadTeam::publish_run(std::size_t pieces) noexcept {
    Shared& shared = *shared_;
    // Run numbers wrap, skipping 0, the number before the first run.
    std::uint64_t run = (Shared::run_of(shared.ticket.load(std::memory_order_relaxed)) + 1) &
                        ((std::uint64_t{1} << (64 - 2 * Shared::kPartBits)) - 1);
    if (run == 0) run = 1;
    shared.ticket.store(run << (2 * Shared::kPartBits) |
                            static_cast<std::uint64_t>(pieces) << Shared::kPartBits,
                        std::memory_order_release);
    shared.ticket.notify_all();
    return run;
}

}  // namespace lacuna
