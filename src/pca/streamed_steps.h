// The bulk steps of the decomposition with the caller's rows streamed.
//
// The plain loops walk down columns of B or V through the row pointers,
// one row stride per element.  These steps take the same arithmetic in an
// order that runs along storage rows: where a sum runs down a column, one
// accumulator per column is carried while the rows stream past, and each
// accumulator still adds its terms in increasing row order; where the
// plain loops already run along rows, four independent sums go side by
// side.  The rotations of a QR sweep depend only on the bidiagonal, not on
// B or V, so they are recorded and applied several sweeps at a time, every
// element still seeing its rotations in their order.  The bits are those
// of the plain steps.
//
// A matrix read crosswise streams its rows fewer times than the steps
// are stated: on one thread the column step takes its sums and leaves its
// update (but for position i, which the row step reads first) to the row
// step, whose pass of cache-sized tiles takes that update, its sums and
// its own update; and the left accumulation takes a few steps per row
// while the row is in cache, each step's addition in one pass with the
// next step's sums.
//
// With threads, the column steps and the left accumulation of a matrix
// read crosswise work on whole storage rows, and the row steps sum down
// them.  Cut the first by rows and the second by positions, every step
// would carry the whole matrix from one core's cache to another's.  So
// each thread keeps its own blocks of storage rows through every step, and
// the row step's sums pass from block to block in pieces (a block adds its
// rows to a piece once the block before it has), each sum still adding the
// rows in their order.
#pragma once

#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/progress_counters.h"
#include "runtime/scratch.h"
#include "pca/decomposition_view.h"
#include "pca/part_limits.h"
#include "pca/plain_steps.h"
#include "pca/row_kernels.h"

namespace lacuna {

struct LineBlocks;

class StreamedSteps {
public:
    // Takes its scratch for an m x n working matrix; check ok().  Each
    // bulk step splits its independent rows, columns or positions over the
    // team; every sum is still taken by one thread in its stated order, so
    // the bits do not depend on the team's size.
    StreamedSteps(const RowKernels& kernels, ThreadTeam& team, const PartLimits& limits,
                  int m, int n);
    const RowKernels& kernels() const { return kernels_; }
    bool ok() const {
        return sums_.ok() && column_.ok() && held_column_.ok() && held_factors_.ok() &&
               records_.ok() && chains_.ok() && negated_.ok() && progress_.ok();
    }

    // B[k][i] /= divisor for k = i .. m - 1; along the storage row when the
    // matrix is read crosswise.
    void divide_column(const DirectView& view, int m, int i, double divisor) {
        PlainSteps().divide_column(view, m, i, divisor);
    }
    void divide_column(const CrosswiseView& view, int m, int i, double divisor) {
        if (m > i) kernels_.divide(view.matrix[i] + i, divisor, static_cast<std::size_t>(m - i));
    }

    void reflect_columns(const DirectView& view, int m, int n, int i, double h);
    void reflect_columns(const CrosswiseView& view, int m, int n, int i, double h);
    void reflect_rows(const DirectView& view, int m, int n, int i, const double* e);
    void reflect_rows(const CrosswiseView& view, int m, int n, int i, const double* e);
    // On one thread, the column step of a matrix read crosswise takes its
    // sums and updates position i only (what the row step reads); the
    // rest of its update waits for the row step's pass over the rows, which
    // takes both a tile at a time, or for the news that there is none.
    void skip_row_step(const DirectView&, int, int, int) {}
    void skip_row_step(const CrosswiseView& view, int m, int n, int i);
    void accumulate_right_columns(const DirectView& view, int n, int i, int l);
    void accumulate_right_columns(const CrosswiseView& view, int n, int i, int l);
    void accumulate_left_columns(const DirectView& view, int m, int n, int i, double g);
    void accumulate_left_columns(const CrosswiseView& view, int m, int n, int i,
                                 double g);
    // The left accumulation of a matrix read crosswise, steps i = high
    // down to low at once (zeroing, updates and finish of each), in blocks
    // of left_block(m) steps: every storage row takes all the block's
    // steps while it is in cache, instead of streaming past once per step.
    int left_block(int m) const;
    void accumulate_left_block(const CrosswiseView& view, int m, int n, int high, int low,
                               const double* w);

    // The rotations of a QR sweep from l to k, by their left column j, are
    // recorded, and applied many sweeps at a time (nothing reads B or V
    // until the diagonalisation ends), so that each streams past once for
    // many sweeps; every element still sees its rotations in order.
    template <class View>
    void begin_sweep(const View& view, int m, int l, int k) {
        if (pending_rotations_ + static_cast<std::size_t>(k - l) > capacity_) {
            apply_pending(view, m);
        }
        sweep_first_ = l;
    }
    template <class View>
    void sweep_rotate_v(const View&, int, int j, double c, double s) {
        const std::size_t at = pending_rotations_ + static_cast<std::size_t>(j - sweep_first_);
        v_cos()[at] = c;
        v_sin()[at] = s;
    }
    template <class View>
    void sweep_rotate_b(const View&, int, int j, double c, double s) {
        const std::size_t at = pending_rotations_ + static_cast<std::size_t>(j - sweep_first_);
        b_cos()[at] = c;
        b_sin()[at] = s;
    }
    template <class View>
    void finish_sweep(const View&, int, int, int l, int k) {
        const RotationChain chain{static_cast<std::size_t>(l), static_cast<std::size_t>(k - l)};
        chains_[pending_chains_++] = chain;
        pending_rotations_ += chain.count;
    }
    // A rotation of B outside the sweeps comes after every pending one.
    template <class View>
    void cancel_rotate_b(const View& view, int m, int p, int q, double c, double s) {
        apply_pending(view, m);
        PlainSteps::rotate_b(view, m, p, q, c, s);
    }
    // Column k of V is negated when its value has converged; no later
    // rotation touches column k (the sweeps that follow work below k), so
    // the negation waits until every rotation has been applied.
    template <class View>
    void negate_v_column(const View&, int, int k) {
        negated_[negated_count_++] = k;
    }
    template <class View>
    void finish_diagonalisation(const View& view, int m, int n) {
        apply_pending(view, m);
        if (v_turned_) {
            turn_square(view.square);
            v_turned_ = false;
        }
        for (std::size_t q = 0; q < negated_count_; ++q) {
            const int k = negated_[q];
            for (int j = 0; j < n; ++j) view.v(j, k) = -view.v(j, k);
        }
        negated_count_ = 0;
    }

private:
    template <class Body>
    void split(std::size_t count, std::size_t work_per_unit, Body&& body) const;
    template <class Finish, class Update>
    void column_sums(double* const* rows, std::size_t row_count, std::size_t offset,
                     const double* row_factors, std::size_t count, Finish finish,
                     Update update) const;
    const double* gather_column(double* const* rows, std::size_t count,
                                std::size_t index) const;
    bool by_member(std::size_t row_count, std::size_t length) const;
    std::size_t member_rows() const {
        return limits_.member_rows == 0 ? 1 : limits_.member_rows;
    }
    template <class Visit>
    void for_member_blocks(std::size_t first, std::size_t end, std::size_t member,
                           std::size_t members, Visit visit) const;
    template <class Reflect>
    void reflect_member_rows(std::size_t first, std::size_t end, std::size_t work_per_row,
                             Reflect reflect) const;
    void left_steps_on_rows(double* const* rows, std::size_t first, std::size_t end, int high,
                            int low, int m, const double* w) const;
    void apply_held_column_update(double* const* matrix, std::size_t after, std::size_t end,
                                  std::size_t from, std::size_t to) const;
    void pipelined_row_step(double* const* matrix, std::size_t first, std::size_t end,
                            std::size_t count, const double* factors, const double* e);
    double* accumulators(const LineBlocks& blocks) const;
    double* line_aligned_sums() const;
    void turn_square(double* const* square) const;
    void apply_pending(const DirectView& view, int m);
    void apply_pending(const CrosswiseView& view, int m);

    double* v_cos() const { return records_.get(); }
    double* v_sin() const { return records_.get() + capacity_; }
    double* b_cos() const { return records_.get() + 2 * capacity_; }
    double* b_sin() const { return records_.get() + 3 * capacity_; }

    const RowKernels& kernels_;
    ThreadTeam& team_;
    PartLimits limits_;
    std::size_t n_ = 0;
    std::size_t capacity_ = 0;  // pending rotations
    Scratch<double> sums_;      // m accumulators, from a cache line on
    Scratch<double> column_;    // m entries of one column, gathered
    // The column step whose update waits: its column (positions after i)
    // and each row's factor, by row.
    Scratch<double> held_column_;
    Scratch<double> held_factors_;
    bool column_update_held_ = false;
    Scratch<double> records_;   // pending (c, s) of V, then of B
    Scratch<RotationChain> chains_;
    Scratch<int> negated_;      // columns of V to negate at the end
    ProgressCounters progress_;  // per block of rows, in the pipelined row step
    std::size_t pending_chains_ = 0;
    std::size_t pending_rotations_ = 0;
    std::size_t negated_count_ = 0;
    int sweep_first_ = 0;
    // Whether V, read crosswise, is held transposed while the sweeps turn
    // it, so that its columns are storage rows.
    bool v_turned_ = false;
};

}  // namespace lacuna
