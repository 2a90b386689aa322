#include "runtime/thread_setting.h"

#include <atomic>

namespace lacuna {
namespace {

// Atomic so that a host reading it from another thread sees a whole value;
// calls of the analyses still do not overlap.
std::atomic<int> threads{1};

}  // namespace

void set_thread_count(int count) {
    threads.store(count < 1 ? 1 : count, std::memory_order_relaxed);
}

int thread_count() { return threads.load(std::memory_order_relaxed); }

}  // namespace lacuna
