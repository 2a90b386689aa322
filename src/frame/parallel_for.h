// Splitting independent work over threads for the length of one call.
//
// parallel_for cuts [0, count) into contiguous parts and runs body(begin,
// end) once per part: part 0 on the caller's thread, the others on
// threads started for them and joined before it returns, so no thread
// outlives the call.  A thread that cannot be started (or whose handle
// cannot be allocated) means fewer threads: the caller runs that part
// itself.  The parts must be independent and the body must not throw;
// whatever the number of parts, every part's work is the same, so a
// result that does not depend on which thread did what has the same bits
// for any count.
#pragma once

#include <cstddef>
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

namespace detail {
using PartFunction = void (*)(void* context, std::size_t begin, std::size_t end);
void run_parts(std::size_t count, std::size_t parts, PartFunction function,
               void* context) noexcept;
}  // namespace detail

// body(begin, end) over `parts` parts of [0, count) (parts >= 1; more
// parts than units give empty parts, which are not run).
template <class Body>
void parallel_for(std::size_t count, std::size_t parts, Body&& body) noexcept {
    static_assert(std::is_nothrow_invocable_v<Body&, std::size_t, std::size_t>,
                  "a parallel body must not throw");
    using Plain = std::remove_reference_t<Body>;
    detail::run_parts(
        count, parts,
        [](void* context, std::size_t begin, std::size_t end) {
            (*static_cast<Plain*>(context))(begin, end);
        },
        const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace lacuna
