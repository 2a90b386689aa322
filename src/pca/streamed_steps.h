// The bulk steps of the decomposition with the caller's rows streamed.
//
// The plain loops walk down columns of B or V through the row pointers,
// one row stride per element.  These steps take the same arithmetic in an
// order that runs along storage rows: where a sum runs down a column, one
// accumulator per column is carried while the rows stream past, and each
// accumulator still adds its terms in increasing row order; where the
// plain loops already run along rows, four independent sums go side by
// side.  The rotations of a QR sweep depend only on the bidiagonal, not on
// B or V, so they are recorded and applied after the sweep, every element
// still seeing its rotations in the sweep's order.  The bits are those of
// the plain steps.
#pragma once

#include <cstddef>

#include "frame/scratch.h"
#include "pca/decomposition_view.h"
#include "pca/row_kernels.h"

namespace lacuna {

class StreamedSteps {
public:
    // Takes its scratch for an m x n working matrix; check ok().
    StreamedSteps(const RowKernels& kernels, int m, int n);
    bool ok() const { return sums_.ok() && records_.ok() && chains_.ok(); }

    void reflect_columns(const DirectView& view, int m, int n, int i, double h);
    void reflect_columns(const CrosswiseView& view, int m, int n, int i, double h);
    void reflect_rows(const DirectView& view, int m, int n, int i, const double* e);
    void reflect_rows(const CrosswiseView& view, int m, int n, int i, const double* e);
    void accumulate_right_columns(const DirectView& view, int n, int i, int l);
    void accumulate_right_columns(const CrosswiseView& view, int n, int i, int l);
    void accumulate_left_columns(const DirectView& view, int m, int n, int i, double g);
    void accumulate_left_columns(const CrosswiseView& view, int m, int n, int i,
                                 double g);

    // The rotations of a QR sweep from l to k, by their left column j.
    // Those of V are applied when the sweep ends; those of B wait for
    // later sweeps (nothing reads B until the diagonalisation ends), so
    // that B streams past once for many sweeps.
    template <class View>
    void begin_sweep(const View& view, int m, int l, int k) {
        if (pending_rotations_ + static_cast<std::size_t>(k - l) > capacity_) {
            apply_pending_b(view, m);
        }
        sweep_first_ = l;
    }
    template <class View>
    void sweep_rotate_v(const View&, int, int j, double c, double s) {
        v_cos()[j] = c;
        v_sin()[j] = s;
    }
    template <class View>
    void sweep_rotate_b(const View&, int, int j, double c, double s) {
        const std::size_t at = pending_rotations_ + static_cast<std::size_t>(j - sweep_first_);
        b_cos()[at] = c;
        b_sin()[at] = s;
    }
    template <class View>
    void finish_sweep(const View& view, int m, int n, int l, int k) {
        const RotationChain chain{static_cast<std::size_t>(l), static_cast<std::size_t>(k - l)};
        chains_[pending_chains_++] = chain;
        pending_rotations_ += chain.count;
        apply_v(view, n, chain);
        (void)m;
    }
    // A rotation of B outside the sweeps comes after every pending one.
    template <class View>
    void cancel_rotate_b(const View& view, int m, int p, int q, double c, double s) {
        apply_pending_b(view, m);
        for (int r = 0; r < m; ++r) {
            const double a = view.b(r, p);
            const double b = view.b(r, q);
            view.b(r, p) = a * c + b * s;
            view.b(r, q) = b * c - a * s;
        }
    }
    template <class View>
    void finish_diagonalisation(const View& view, int m, int) {
        apply_pending_b(view, m);
    }

private:
    void apply_v(const DirectView& view, int n, const RotationChain& chain);
    void apply_v(const CrosswiseView& view, int n, const RotationChain& chain);
    void apply_pending_b(const DirectView& view, int m);
    void apply_pending_b(const CrosswiseView& view, int m);

    double* v_cos() const { return records_.get(); }
    double* v_sin() const { return records_.get() + n_; }
    double* b_cos() const { return records_.get() + 2 * n_; }
    double* b_sin() const { return records_.get() + 2 * n_ + capacity_; }

    const RowKernels& kernels_;
    std::size_t n_ = 0;
    std::size_t capacity_ = 0;  // pending rotations of B
    Scratch<double> sums_;      // m accumulators
    Scratch<double> records_;   // V's (c, s) by column, then B's pending ones
    Scratch<RotationChain> chains_;
    std::size_t pending_chains_ = 0;
    std::size_t pending_rotations_ = 0;
    int sweep_first_ = 0;
};

}  // namespace lacuna
