// Concordance counts of Kendall's tau-b over every unordered pair of the
// features two items share.  The counts are integers, so the three ways of
// getting them below agree exactly and the distance does not depend on
// which one ran.
#pragma once

#include <cstdint>

namespace lacuna {

// 64-bit: a comparison over more than 65,536 features has more than 2^31
// pairs.
struct KendallCounts {
    bool any_pair = false;
    std::int64_t concordant = 0;
    std::int64_t discordant = 0;
    std::int64_t ties_x_only = 0;
    std::int64_t ties_y_only = 0;
};

// One shared feature's two values.
struct ValuePair {
    double x;
    double y;
};

// Every pair of shared features compared in turn, read through the masks.
KendallCounts kendall_counts_by_pairs(int n, const double* const* data1,
                                      const double* const* data2,
                                      const int* const* mask1,
                                      const int* const* mask2, int item1,
                                      int item2, int transpose);

// The same double loop over m gathered pairs.  Any values, NaN included.
KendallCounts kendall_counts_of_pairs(int m, const ValuePair* pairs);

// O(m log m), after W. R. Knight, "A computer method for calculating
// Kendall's tau with ungrouped data", Journal of the American Statistical
// Association 61, 1966: sorts `pairs` by x then y, counts the tie groups,
// and counts the discordant pairs as the inversions of a merge sort by y.  Reorders
// `pairs`; `buffer` holds m pairs.  For values that are all numbers
// (infinities and signed zeros included): NaN compares inconsistently, and
// the caller must use one of the loops instead.
KendallCounts kendall_counts_by_sorting(int m, ValuePair* pairs,
                                        ValuePair* buffer);

// Below this many shared features the double loop beats sorting (and
// below this many features in all, gathering the pairs does not pay).
inline constexpr int kKendallSortingThreshold = 16;

// The counts by whichever way is fastest for the data at hand.  `pairs`
// and `buffer` hold n pairs each, or are null: then the double loop runs,
// with the same counts.
KendallCounts kendall_counts(int n, const double* const* data1,
                             const double* const* data2,
                             const int* const* mask1, const int* const* mask2,
                             int item1, int item2, int transpose,
                             ValuePair* pairs, ValuePair* buffer);

// The same with scratch of its own, as far as memory allows.
KendallCounts kendall_counts(int n, const double* const* data1,
                             const double* const* data2,
                             const int* const* mask1, const int* const* mask2,
                             int item1, int item2, int transpose);

}  // namespace lacuna
