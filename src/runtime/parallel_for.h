// Splitting independent work over threads for the length of one call.
//
// A ThreadTeam starts its helper threads when it is made and joins them
// when it is destroyed, so no thread outlives the call that made it; in
// between, run() cuts [0, count) into contiguous pieces and calls
// body(begin, end) once per piece, each piece taken by whichever thread of
// the team (the caller included) is free, so that one thread slow to be
// scheduled does not hold up the others' work.  A thread that cannot be
// started means a smaller team: the work is never lost.  The pieces must
// be independent and the body must not throw; a result that does not
// depend on which thread did what has the same bits for any team size.
// parallel_for is a team for one run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace lacuna {

// The number of threads an analysis may use: the host's setting.
std::size_t configured_thread_count();

// Parts for `count` units of work on up to `threads` threads, each part
// at least `minimum_part` units (at least 1 part).
std::size_t part_count(std::size_t count, std::size_t threads, std::size_t minimum_part);

// Part p of `parts` over [0, count): [part_begin(p), part_begin(p + 1)).
inline std::size_t part_begin(std::size_t count, std::size_t parts, std::size_t p) {
    const std::size_t base = count / parts;
    const std::size_t extra = count % parts;
    return p * base + (p < extra ? p : extra);
}

class ThreadTeam {
public:
    using PartFunction = void (*)(void* context, std::size_t begin, std::size_t end);

    // The caller and up to threads - 1 helpers.
    explicit ThreadTeam(std::size_t threads) noexcept;
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // The caller and the helpers that did start.
    std::size_t size() const { return helper_count_ + 1; }

    // body(begin, end) over pieces of [0, count), on up to
    // min(parts, size()) threads; with one, a single piece on the caller.
    template <class Body>
    void run(std::size_t count, std::size_t parts, Body&& body) noexcept {
        static_assert(std::is_nothrow_invocable_v<Body&, std::size_t, std::size_t>,
                      "a parallel body must not throw");
        using Plain = std::remove_reference_t<Body>;
        run_parts(
            count, parts,
            [](void* context, std::size_t begin, std::size_t end) {
                (*static_cast<Plain*>(context))(begin, end);
            },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

    // body(member, size()) once for each member index 0 .. size() - 1.
    // Each index goes first to its own thread, the caller's being 0, so
    // that work cut by member stays on one core from run to run; a thread
    // done with its own index takes any index whose thread has not come
    // yet.  A body may wait for the progress of other members: an index no
    // thread has taken is taken by its own thread when that thread comes,
    // and a thread finishes one index before taking another.
    template <class Body>
    void run_by_member(Body&& body) noexcept {
        static_assert(std::is_nothrow_invocable_v<Body&, std::size_t, std::size_t>,
                      "a parallel body must not throw");
        using Plain = std::remove_reference_t<Body>;
        run_members(
            [](void* context, std::size_t member, std::size_t members) {
                (*static_cast<Plain*>(context))(member, members);
            },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

private:
    struct Shared;
    void run_members(PartFunction function, void* context) noexcept;
    std::uint64_t publish_run(std::size_t pieces) noexcept;
    void run_parts(std::size_t count, std::size_t parts, PartFunction function,
                   void* context) noexcept;

    std::unique_ptr<Shared> shared_;
    std::size_t helper_count_ = 0;
};

// One run on a team made for it.
template <class Body>
void parallel_for(std::size_t count, std::size_t parts, Body&& body) noexcept {
    ThreadTeam team(parts);
    team.run(count, parts, body);
}

}  // namespace lacuna
