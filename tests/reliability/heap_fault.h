// Test-only heap interposer: the test executable defines malloc, calloc,
// realloc, free and the global operator new/delete itself, so every heap
// request of the process (the library's, the C++ run-time's) passes through
// here.  While armed it counts the requests, fails the chosen one (or every
// one from the chosen one on) and keeps the set of blocks handed out, so a
// test can tell that a call released everything it took.
//
// Not usable together with AddressSanitizer, which owns malloc itself.
#pragma once

#include <cstddef>

namespace heap_fault {

struct Report {
    std::size_t requests = 0;   // heap requests made while armed
    std::size_t failed = 0;     // of which were refused
    std::size_t leaked = 0;     // blocks handed out while armed, never freed
    std::size_t untracked = 0;  // blocks the tracking table had no room for
};

// Starts counting.  fail_at = 0: refuse nothing; k >= 1: refuse request k
// (counting from 1) and, when `persistent`, every later one too.
void arm(std::size_t fail_at, bool persistent = false);

// Stops counting and reports what happened since arm().
Report disarm();

}  // namespace heap_fault
