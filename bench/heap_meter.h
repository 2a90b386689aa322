// Bench-only heap meter: this program defines malloc, calloc, realloc and
// free itself (forwarding to the C library), so every heap request of the
// process, the C++ run-time's included, is seen.  While metering it keeps
// the bytes in use and their high-water mark.
#pragma once

#include <cstddef>

namespace heap_meter {

// Starts metering from zero bytes in use.
void start();

// Stops metering; returns the largest number of bytes in use at one time
// since start().
std::size_t stop();

}  // namespace heap_meter
