// Index sort by value without comparisons: a stable least-significant-byte
// radix sort of order-preserving integer keys.  For values that are all
// numbers it yields the one ordering a stable comparison sort gives
// (ascending, -0 and +0 equal, equal values in input order), with no
// mispredicted branches.
#pragma once

#include <cstdint>

#include "runtime/scratch.h"

namespace lacuna {

struct KeyedIndex {
    std::uint64_t key;
    int index;
};

// The keys, their copy and the digit counts for sorts of up to `capacity`
// values; empty (not ok) when memory ran out.
struct RadixScratch {
    Scratch<KeyedIndex> from;
    Scratch<KeyedIndex> to;
    Scratch<std::uint32_t> counts;
    int capacity = 0;

    static RadixScratch allocate(int capacity);
    bool ok() const { return from.ok() && to.ok() && counts.ok(); }
};

// index[0..n-1] = 0..n-1 ordered by ascending values, equal values in input
// order, in `scratch` (n <= its capacity).  Returns false, index
// unspecified, when a value is not a number (the comparison order is then
// not a total preorder); the caller then sorts by comparison.
bool radix_sort_by_index(int n, const double* values, int* index,
                         const RadixScratch& scratch);

// The same with scratch of its own; false also when that ran out.
bool radix_sort_by_index(int n, const double* values, int* index);

}  // namespace lacuna
