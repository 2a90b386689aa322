#include "pca/streamed_steps.h"

#include <algorithm>

#include "frame/scratch.h"

namespace lacuna {
namespace {

std::size_t size_of(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// For each storage row rows[q], q < count: sum = the dot product of
// rows[q][offset..offset+length) with x, then finish(rows[q], sum).  Rows
// go four at a time, each finished before the next four are read.
template <class Finish>
void dot_then_finish(double* const* rows, std::size_t count, std::size_t offset,
                     const double* x, std::size_t length, Finish finish) {
    std::size_t q = 0;
    for (; q + 4 <= count; q += 4) {
        const double* const group[4] = {rows[q] + offset, rows[q + 1] + offset,
                                        rows[q + 2] + offset, rows[q + 3] + offset};
        double sums[4];
        four_dot_products(group, x, length, sums);
        for (int t = 0; t < 4; ++t) finish(rows[q + t], sums[t]);
    }
    for (; q < count; ++q) finish(rows[q], dot_product(rows[q] + offset, x, length));
}


// Pending rotations of B, in rows of n: enough for several sweeps, while
// the rows of a group and the records together stay in the first-level
// cache.
constexpr std::size_t kPendingSweeps = 8;

}  // namespace

StreamedSteps::StreamedSteps(const RowKernels& kernels, int m, int n)
    : kernels_(kernels), n_(size_of(n)) {
    std::size_t records = 0;
    if (!checked_bytes(n_, kPendingSweeps, capacity_) ||
        !checked_bytes(n_ + capacity_, 2, records)) {
        return;
    }
    sums_ = Scratch<double>::allocate(size_of(m));
    records_ = Scratch<double>::allocate(records);
    // Every sweep has at least one rotation.
    chains_ = Scratch<RotationChain>::allocate(capacity_);
}

// ------------------------------------------------------------ tall view

void StreamedSteps::reflect_columns(const DirectView& view, int m, int n, int i,
                                    double h) {
    const int l = i + 1;
    const std::size_t count = size_of(n - l);
    double* factors = sums_.get();
    std::fill(factors, factors + count, 0.0);
    for (int k = i; k < m; ++k) {
        kernels_.add_scaled(factors, view.matrix[k] + l, view.matrix[k][i], count);
    }
    for (std::size_t j = 0; j < count; ++j) factors[j] /= h;
    for (int k = i; k < m; ++k) {
        kernels_.add_scaled(view.matrix[k] + l, factors, view.matrix[k][i], count);
    }
}

void StreamedSteps::reflect_rows(const DirectView& view, int m, int n, int i,
                                 const double* e) {
    const int l = i + 1;
    const std::size_t length = size_of(n - l);
    const double* vector = view.matrix[i] + l;
    const double* scaled = e + l;
    dot_then_finish(view.matrix + l, size_of(m - l), static_cast<std::size_t>(l),
                    vector, length, [&](double* row, double sum) {
                        kernels_.add_scaled(row + l, scaled, sum, length);
                    });
}

void StreamedSteps::accumulate_right_columns(const DirectView& view, int n, int i,
                                             int l) {
    const std::size_t length = size_of(n - l);
    const double* vector = view.matrix[i] + l;
    const double* column_i = view.square[i] + l;
    dot_then_finish(view.square + l, length, static_cast<std::size_t>(l), vector,
                    length, [&](double* row, double sum) {
                        kernels_.add_scaled(row + l, column_i, sum, length);
                    });
}

void StreamedSteps::accumulate_left_columns(const DirectView& view, int m, int n,
                                            int i, double g) {
    const int l = i + 1;
    const std::size_t count = size_of(n - l);
    double* factors = sums_.get();
    std::fill(factors, factors + count, 0.0);
    for (int k = l; k < m; ++k) {
        kernels_.add_scaled(factors, view.matrix[k] + l, view.matrix[k][i], count);
    }
    const double pivot = view.matrix[i][i];
    for (std::size_t j = 0; j < count; ++j) factors[j] = (factors[j] / pivot) / g;
    for (int k = i; k < m; ++k) {
        kernels_.add_scaled(view.matrix[k] + l, factors, view.matrix[k][i], count);
    }
}

void StreamedSteps::apply_v(const DirectView& view, int n, const RotationChain& chain) {
    // Columns of V are storage rows of the square matrix.
    kernels_.rotate_across_rows(view.square, &chain, 1, v_cos() + chain.first,
                                v_sin() + chain.first, 0, size_of(n));
}

void StreamedSteps::apply_pending_b(const DirectView& view, int m) {
    kernels_.rotate_along_rows(view.matrix, size_of(m), chains_.get(), pending_chains_,
                               b_cos(), b_sin());
    pending_chains_ = 0;
    pending_rotations_ = 0;
}

// ------------------------------------------------------------ wide view

void StreamedSteps::reflect_columns(const CrosswiseView& view, int m, int n, int i,
                                    double h) {
    const int l = i + 1;
    const std::size_t length = size_of(m - i);
    const double* column_i = view.matrix[i] + i;
    dot_then_finish(view.matrix + l, size_of(n - l), static_cast<std::size_t>(i),
                    column_i, length, [&](double* row, double sum) {
                        kernels_.add_scaled(row + i, column_i, sum / h, length);
                    });
}

void StreamedSteps::reflect_rows(const CrosswiseView& view, int m, int n, int i,
                                 const double* e) {
    const int l = i + 1;
    const std::size_t count = size_of(m - l);
    double* sums = sums_.get();
    std::fill(sums, sums + count, 0.0);
    for (int k = l; k < n; ++k) {
        kernels_.add_scaled(sums, view.matrix[k] + l, view.matrix[k][i], count);
    }
    for (int k = l; k < n; ++k) {
        kernels_.add_scaled(view.matrix[k] + l, sums, e[k], count);
    }
}

void StreamedSteps::accumulate_right_columns(const CrosswiseView& view, int n, int i,
                                             int l) {
    const std::size_t count = size_of(n - l);
    double* sums = sums_.get();
    std::fill(sums, sums + count, 0.0);
    for (int k = l; k < n; ++k) {
        kernels_.add_scaled(sums, view.square[k] + l, view.matrix[k][i], count);
    }
    for (int k = l; k < n; ++k) {
        kernels_.add_scaled(view.square[k] + l, sums, view.square[k][i], count);
    }
}

void StreamedSteps::accumulate_left_columns(const CrosswiseView& view, int m, int n,
                                            int i, double g) {
    const int l = i + 1;
    const double* column_i = view.matrix[i];
    const double pivot = column_i[i];
    dot_then_finish(view.matrix + l, size_of(n - l), static_cast<std::size_t>(l),
                    column_i + l, size_of(m - l), [&](double* row, double sum) {
                        const double f = (sum / pivot) / g;
                        kernels_.add_scaled(row + i, column_i + i, f, size_of(m - i));
                    });
}

void StreamedSteps::apply_v(const CrosswiseView& view, int n,
                            const RotationChain& chain) {
    kernels_.rotate_along_rows(view.square, size_of(n), &chain, 1, v_cos() + chain.first,
                               v_sin() + chain.first);
}

void StreamedSteps::apply_pending_b(const CrosswiseView& view, int m) {
    // Columns of B are storage rows of the matrix.
    kernels_.rotate_across_rows(view.matrix, chains_.get(), pending_chains_, b_cos(),
                                b_sin(), 0, size_of(m));
    pending_chains_ = 0;
    pending_rotations_ = 0;
}

}  // namespace lacuna
