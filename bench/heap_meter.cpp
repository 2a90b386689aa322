/*
 * Replaces the process's allocation functions with wrappers that forward to the C library's own
 * entry points and adjust a shared atomic byte count. Blocks are counted in once obtained and
 * counted out before release, while their size can still be read. Counts change only between
 * start() and stop().
 */
#include "heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> metering{false};
std::atomic<long long> in_use{0};
std::atomic<long long> high_water{0};

void count_in(void* block) {
    if (block == nullptr || !metering.load(std::memory_order_relaxed)) return;
    const long long now =
        in_use.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
        static_cast<long long>(malloc_usable_size(block));
    long long seen = high_water.load();
    // A failed exchange reloads seen, so the loop ends once another thread has recorded a higher
    // peak: with now at 300, a stored 350 stands.
    while (now > seen && !high_water.compare_exchange_weak(seen, now)) {
    }
}

void count_out(void* block) {
    if (block == nullptr || !metering.load(std::memory_order_relaxed)) return;
    in_use.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    count_in(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    count_in(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    count_out(block);
    void* moved = __libc_realloc(block, size);
    // A failed call leaves the old block alive, so it is counted back in; null for size 0 is not a
    // failure and adds nothing.
    count_in(moved != nullptr ? moved : (size == 0 ? nullptr : block));
    return moved;
}

void free(void* block) {
    count_out(block);
    __libc_free(block);
}

}  // extern "C"

namespace heap_meter {

void start() {
    in_use = 0;
    high_water = 0;
    metering = true;
}

std::size_t stop() {
    metering = false;
    const long long peak = high_water.load();
    return peak > 0 ? static_cast<std::size_t>(peak) : 0;
}

}  // namespace heap_meter
