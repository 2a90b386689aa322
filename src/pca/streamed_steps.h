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

#include "pca/decomposition_view.h"
#include "pca/row_kernels.h"

namespace lacuna {

class StreamedSteps {
public:
    // Scratch doubles needed for an m x n working matrix.
    static bool scratch_size(int m, int n, std::size_t& count);

    // `scratch` holds scratch_size(m, n) doubles.
    StreamedSteps(const RowKernels& kernels, double* scratch, int m, int n);

    void reflect_columns(const DirectView& view, int m, int n, int i, double h);
    void reflect_columns(const CrosswiseView& view, int m, int n, int i, double h);
    void reflect_rows(const DirectView& view, int m, int n, int i, const double* e);
    void reflect_rows(const CrosswiseView& view, int m, int n, int i, const double* e);
    void accumulate_right_columns(const DirectView& view, int n, int i, int l);
    void accumulate_right_columns(const CrosswiseView& view, int n, int i, int l);
    void accumulate_left_columns(const DirectView& view, int m, int n, int i, double g);
    void accumulate_left_columns(const CrosswiseView& view, int m, int n, int i,
                                 double g);

    // Rotations of a QR sweep from l to k are recorded by their left
    // column j and applied by finish_sweep.
    template <class View>
    void sweep_rotate_v(const View&, int, int j, double c, double s) {
        v_cos_[j] = c;
        v_sin_[j] = s;
    }
    template <class View>
    void sweep_rotate_b(const View&, int, int j, double c, double s) {
        b_cos_[j] = c;
        b_sin_[j] = s;
    }
    void finish_sweep(const DirectView& view, int m, int n, int l, int k);
    void finish_sweep(const CrosswiseView& view, int m, int n, int l, int k);

private:
    const RowKernels& kernels_;
    double* sums_;   // m accumulators
    double* v_cos_;  // n entries each, indexed by the rotation's left column
    double* v_sin_;
    double* b_cos_;
    double* b_sin_;
};

}  // namespace lacuna
