// Exact row operations for the singular value decomposition.
//
// Each kernel gives every element the same operations, in the same order,
// as the plain element-by-element loop it replaces; only the order in
// which independent elements are visited changes, so the bits do not.
// Products are rounded before they are added (no FMA, no contraction).
// The kernels exist as scalar code and, on x86-64, as SSE2, AVX2 and
// AVX-512 code; AVX2 and AVX-512 are used only when the processor has
// them.
#pragma once

#include <cstddef>

#include "numeric/instruction_set.h"

namespace lacuna {

using RowKernelSet = InstructionSet;

// Whether this build and this processor can run `set`.
bool row_kernel_set_available(RowKernelSet set);
// The widest available set.
RowKernelSet best_row_kernel_set();

// A chain of plane rotations of neighbouring columns (or rows): for
// t = 0 to count - 1 in turn, first + t and first + t + 1 are turned by
// the chain's t-th (c, s):  p' = p * c + q * s,  q' = q * c - p * s.
// Several chains are applied one after the other; their (c, s) follow
// each other in one pair of arrays.
struct RotationChain {
    std::size_t first;
    std::size_t count;
};

struct RowKernels {
    // y[t] = y[t] + x[t] * a for t < count.  y and x do not overlap.
    void (*add_scaled)(double* y, const double* x, double a, std::size_t count);

    // y[t] = y[t] / a for t < count (each quotient correctly rounded).
    void (*divide)(double* y, double a, std::size_t count);

    // For k < row_count in turn, y[t] = y[t] + rows[k][offset + t] * a[k]
    // for t < count: the bits of row_count calls of add_scaled.
    void (*add_scaled_rows)(double* y, const double* const* rows, std::size_t row_count,
                            std::size_t offset, const double* a, std::size_t count);

    // For k < row_count in turn, with x = rows[k] + offset: x[t] = x[t] +
    // column[t] * f[k], then y[t] = y[t] + x[t] * a[k], for t < count: the
    // bits of add_scaled on each row followed by add_scaled into y.
    void (*add_then_sum_rows)(double* y, double* const* rows, std::size_t row_count,
                              std::size_t offset, const double* column, const double* f,
                              const double* a, std::size_t count);

    // sums[q] = the sum over t < count of rows[q][offset + t] * x[t], for
    // q < row_count, each sum from 0.0 in increasing t.
    void (*dot_products)(const double* const* rows, std::size_t row_count,
                         std::size_t offset, const double* x, std::size_t count,
                         double* sums);

    // For each row q < row_count, with x = rows[q] + offset: x[t] = x[t] +
    // column[t] * f[q] for t < count, then sums[q] = the sum over t < count
    // of x[t] * next[t], from 0.0 in increasing t: the bits of add_scaled
    // on each row followed by dot_products, in one pass over the rows.
    void (*add_then_dot)(double* const* rows, std::size_t row_count, std::size_t offset,
                         const double* column, const double* f, const double* next,
                         std::size_t count, double* sums);

    // to[j][to_offset + k] = from[k][from_offset + j] for k < count and
    // j < width: a block of from's rows written as to's columns.
    void (*transpose_block)(double* const* from, std::size_t from_offset, std::size_t count,
                            double* const* to, std::size_t to_offset, std::size_t width);

    // The chains turn storage rows rows[first + t] and rows[first + t + 1],
    // at every position in [begin, end).
    void (*rotate_across_rows)(double* const* rows, const RotationChain* chains,
                               std::size_t chain_count, const double* c,
                               const double* s, std::size_t begin, std::size_t end);

    // The chains turn positions first + t and first + t + 1 within each of
    // the storage rows rows[0..row_count).
    void (*rotate_along_rows)(double* const* rows, std::size_t row_count,
                              const RotationChain* chains, std::size_t chain_count,
                              const double* c, const double* s);
};

// The kernels of the widest available set no wider than `set`.
const RowKernels& row_kernels(RowKernelSet set);

// The sum over t < count of a[t] * b[t], from 0.0 in increasing t.
double dot_product(const double* a, const double* b, std::size_t count);

}  // namespace lacuna
