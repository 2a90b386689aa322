// Index of the entry that swaps with entry j in step j of a shuffle of n
// entries, from a uniform draw u in (0, 1).
#pragma once

namespace lacuna {

// The integer part of j + u * (n - j), computed in double.  Near j = n - 1
// with n above 2^22 the sum can round up to n itself; such a draw takes the
// last entry instead of one past the end.
inline int shuffle_index(int j, double u, int n) {
    const int r = static_cast<int>(j + u * (n - j));
    return r < n ? r : n - 1;
}

}  // namespace lacuna
