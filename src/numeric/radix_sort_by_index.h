// Index sort by value without comparisons: a stable least-significant-byte
// radix sort of order-preserving integer keys.  For values that are all
// numbers it yields the one ordering a stable comparison sort gives
// (ascending, -0 and +0 equal, equal values in input order), with no
// mispredicted branches.
#pragma once

namespace lacuna {

// index[0..n-1] = 0..n-1 ordered by ascending values, equal values in input
// order.  Returns false, index unspecified, when a value is not a number
// (the comparison order is then not a total preorder) or scratch memory ran
// out; the caller then sorts by comparison.
bool radix_sort_by_index(int n, const double* values, int* index);

}  // namespace lacuna
