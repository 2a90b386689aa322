// Exact row operations for the singular value decomposition.
//
// Each kernel gives every element the same operations, in the same order,
// as the plain element-by-element loop it replaces; only the order in
// which independent elements are visited changes, so the bits do not.
// Products are rounded before they are added (no FMA, no contraction).
// The element-wise kernels exist as scalar code and, on x86-64, as SSE2
// and AVX2 code; AVX2 is used only when the processor has it.
#pragma once

#include <cstddef>

namespace lacuna {

enum class RowKernelSet { scalar, sse2, avx2 };

// Whether this build and this processor can run `set`.
bool row_kernel_set_available(RowKernelSet set);
// The widest available set.
RowKernelSet best_row_kernel_set();

struct RowKernels {
    // y[t] = y[t] + x[t] * a for t < count.  y and x do not overlap.
    void (*add_scaled)(double* y, const double* x, double a, std::size_t count);

    // A chain of plane rotations across storage rows: for t = 0 to
    // rotation_count - 1 in turn, rows[t] and rows[t + 1] are turned by
    // (c[t], s[t]) at every position r in [begin, end):
    //   p = rows[t][r], q = rows[t + 1][r];
    //   rows[t][r] = p * c + q * s;  rows[t + 1][r] = q * c - p * s.
    void (*rotate_across_rows)(double* const* rows, std::size_t rotation_count,
                               const double* c, const double* s,
                               std::size_t begin, std::size_t end);
};

const RowKernels& row_kernels(RowKernelSet set);

// The same chain of rotations along each storage row: for every row in
// rows[0..row_count), positions first + t and first + t + 1 are turned by
// (c[t], s[t]) for t = 0 to rotation_count - 1 in turn.  Scalar: the rows
// are independent and interleaved four at a time.
void rotate_along_rows(double* const* rows, std::size_t row_count,
                       std::size_t first, std::size_t rotation_count,
                       const double* c, const double* s);

// sums[q] = sum over t < count of rows[q][t] * x[t], for q < 4, each sum
// from 0.0 in increasing t.  Four independent sums side by side.
void four_dot_products(const double* const rows[4], const double* x,
                       std::size_t count, double sums[4]);

// The sum over t < count of a[t] * b[t], from 0.0 in increasing t.
double dot_product(const double* a, const double* b, std::size_t count);

}  // namespace lacuna
