// Median by in-place selection, index sort by value, and ranks with
// averaged ties.
#pragma once

#include "runtime/scratch.h"
#include "numeric/radix_sort_by_index.h"

namespace lacuna {

// Median of x[0..n-1]; reorders x.  0.0 for n < 1.
double median(int n, double* x);

// -1 / 1 / 0 comparison of values[a] and values[b] (0 for equal values or
// when either is not a number).
int compare_by_value(const double* values, int a, int b);

// From this many values on the radix sort is the faster.
inline constexpr int kRadixThreshold = 400;

// index[0..n-1] = 0..n-1 ordered by ascending values; equal (or
// incomparable) values keep their input order.  `radix`, when not null and
// large enough, spares the radix sort its own scratch.
void sort_by_index(int n, const double* values, int* index,
                   const RadixScratch* radix = nullptr);

// rank[0..n-1] = 0-based ranks of values[0..n-1], ties sharing their
// average rank; index holds n ints of scratch.
void rank_values_into(int n, const double* values, double* rank, int* index,
                      const RadixScratch* radix = nullptr);

// The same ranks in an array of their own; an empty owner when memory ran
// out.
Scratch<double> rank_values(int n, const double* values);

}  // namespace lacuna
