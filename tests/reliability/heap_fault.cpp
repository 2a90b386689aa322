// Replacement heap entry points for the allocation-failure test program.
// The real work is done by glibc's own allocator under its internal names,
// which never call back into these functions.  Blocks from malloc and
// operator new come filled with a garbage pattern (as under
// AddressSanitizer), so code that reads memory it never wrote fails the
// same way on every run instead of seeing whatever zeros the heap held.
#include "heap_fault.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace heap_fault {
namespace {

// One process, one thread: plain globals are enough.
bool armed = false;
bool persistent_failure = false;
std::size_t fail_request = 0;
std::size_t request_count = 0;
std::size_t failed_count = 0;
std::size_t untracked_count = 0;

// Blocks handed out while armed.  A call of the library holds a few dozen
// at most, so a linear table is plenty.
constexpr std::size_t table_capacity = 1 << 14;
void* live_blocks[table_capacity];
std::size_t live_count = 0;

constexpr int garbage_byte = 0xA5;

// Counts one request; true when it must be refused.
bool refuse_next() {
    if (!armed) return false;
    ++request_count;
    bool refuse = fail_request != 0 &&
                  (request_count == fail_request ||
                   (persistent_failure && request_count > fail_request));
    if (refuse) ++failed_count;
    return refuse;
}

void remember(void* block) {
    if (!armed || block == nullptr) return;
    if (live_count == table_capacity) {
        ++untracked_count;
        return;
    }
    live_blocks[live_count++] = block;
}

void forget(void* block) {
    if (block == nullptr || live_count == 0) return;
    for (std::size_t i = live_count; i-- > 0;) {
        if (live_blocks[i] == block) {
            live_blocks[i] = live_blocks[--live_count];
            return;
        }
    }
}

}  // namespace

void arm(std::size_t fail_at, bool persistent) {
    fail_request = fail_at;
    persistent_failure = persistent;
    request_count = 0;
    failed_count = 0;
    untracked_count = 0;
    live_count = 0;
    armed = true;
}

Report disarm() {
    armed = false;
    Report report;
    report.requests = request_count;
    report.failed = failed_count;
    report.leaked = live_count;
    report.untracked = untracked_count;
    live_count = 0;
    return report;
}

}  // namespace heap_fault

using heap_fault::forget;
using heap_fault::garbage_byte;
using heap_fault::refuse_next;
using heap_fault::remember;

extern "C" {

void* malloc(std::size_t size) {
    if (refuse_next()) return nullptr;
    void* block = __libc_malloc(size);
    if (block != nullptr) std::memset(block, garbage_byte, size);
    remember(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    if (refuse_next()) return nullptr;
    void* block = __libc_calloc(count, size);
    remember(block);
    return block;
}

void* realloc(void* block, std::size_t size) {
    if (refuse_next()) return nullptr;  // the old block stays valid
    void* moved = __libc_realloc(block, size);
    if (block != nullptr && (moved != nullptr || size == 0)) forget(block);
    remember(moved);
    return moved;
}

void free(void* block) {
    forget(block);
    __libc_free(block);
}

}  // extern "C"

namespace {

void* new_block(std::size_t size) {
    if (size == 0) size = 1;
    return malloc(size);
}

void* new_aligned_block(std::size_t size, std::align_val_t alignment) {
    if (size == 0) size = 1;
    if (refuse_next()) return nullptr;
    void* block = __libc_memalign(static_cast<std::size_t>(alignment), size);
    if (block != nullptr) std::memset(block, garbage_byte, size);
    remember(block);
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = new_block(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return new_block(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return new_block(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    void* block = new_aligned_block(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
    return new_aligned_block(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return new_aligned_block(size, alignment);
}

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t,
                     const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t,
                       const std::nothrow_t&) noexcept {
    free(block);
}
