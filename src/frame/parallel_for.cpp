#include "frame/parallel_for.h"

#include <memory>
#include <new>
#include <thread>

namespace lacuna {

std::size_t configured_thread_count() {
    // Until the host's thread setting exists, one thread: none is started.
    return 1;
}

std::size_t part_count(std::size_t count, std::size_t threads, std::size_t minimum_part) {
    if (threads <= 1 || count == 0) return 1;
    const std::size_t by_size = minimum_part == 0 ? count : count / minimum_part;
    const std::size_t parts = by_size < threads ? by_size : threads;
    return parts == 0 ? 1 : parts;
}

namespace detail {

void run_parts(std::size_t count, std::size_t parts, PartFunction function,
               void* context) noexcept {
    if (parts == 0) parts = 1;
    if (parts > count) parts = count == 0 ? 1 : count;
    auto run = [&](std::size_t p) {
        const std::size_t begin = part_begin(count, parts, p);
        const std::size_t end = part_begin(count, parts, p + 1);
        if (begin < end) function(context, begin, end);
    };
    if (parts == 1) {
        run(0);
        return;
    }
    // Default-constructed handles own no thread; a part whose handle stays
    // so is run by the caller.
    std::unique_ptr<std::thread[]> workers(new (std::nothrow) std::thread[parts]);
    if (workers) {
        for (std::size_t p = 1; p < parts; ++p) {
            try {
                workers[p] = std::thread(
                    [function, context, count, parts, p]() noexcept {
                        const std::size_t begin = part_begin(count, parts, p);
                        const std::size_t end = part_begin(count, parts, p + 1);
                        function(context, begin, end);
                    });
            } catch (...) {
                // Not started: the caller takes this part below.
            }
        }
    }
    run(0);
    for (std::size_t p = 1; p < parts; ++p) {
        if (!workers || !workers[p].joinable()) run(p);
    }
    if (workers) {
        for (std::size_t p = 1; p < parts; ++p) {
            if (workers[p].joinable()) {
                try {
                    workers[p].join();
                } catch (...) {
                    // join of a joinable thread other than this one does
                    // not fail in practice; nothing may escape regardless.
                }
            }
        }
    }
}

}  // namespace detail
}  // namespace lacuna
