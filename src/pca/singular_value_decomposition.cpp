// The Golub-Reinsch singular value decomposition (G. H. Golub and C.
// Reinsch, "Singular value decomposition and least squares solutions",
// Numer. Math. 14 (1970) 403-420): Householder reduction to upper
// bidiagonal form, accumulation of both transformations, then implicitly
// shifted QR sweeps of plane rotations.
//
// The bulk loops are taken by a Steps object: PlainSteps walks them
// element by element as stated, StreamedSteps streams the caller's rows
// with the same arithmetic; both give the same bits.
//
// Everything is written for a working matrix B of m >= n rows with right
// factor V; a wide matrix is decomposed through its transpose by reading
// and writing the caller's storage crosswise.  Every sum adds its terms
// one at a time in increasing index order: the convergence tests compare
// exactly, so the rounding of the reductions decides how many sweeps a
// value takes and with it the signs of its pair of vectors.
#include "pca/singular_value_decomposition.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "pca/decomposition_view.h"
#include "pca/plain_steps.h"
#include "pca/streamed_steps.h"
#include "pca/transposed_copy.h"

namespace lacuna {
namespace {

constexpr int kMaxSweeps = 30;

// |a| carrying the sign of f (f = 0 counts as positive).
double with_sign_of(double a, double f) {
    return f >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// Entries whose mean magnitude is below the smallest normal double are
// treated as zero: a Householder step on them would work with a handful
// of significant bits, and its accumulation, which divides by the
// resulting tiny g, overflows to infinity.  Rank-deficient matrices (a
// constant one, say) reduce to such a cascade of ever smaller residues.
bool negligible(double scale, int count) {
    return scale < static_cast<double>(count) * std::numeric_limits<double>::min();
}

double hypotenuse(double a, double b) { return std::sqrt(a * a + b * b); }

// Householder steps from the left (columns) and the right (rows): leaves
// the diagonal in w, the superdiagonal in e (e[0] = 0) and the
// Householder vectors in B.  Returns the norm bound of the bidiagonal.
template <class View, class Steps>
double bidiagonalise(const View& view, Steps& steps, int m, int n, double* w,
                     double* e) {
    double g = 0.0;
    double scale = 0.0;
    double bound = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        e[i] = scale * g;

        // Column step: zero B[i+1..m-1][i].
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        for (int k = i; k < m; ++k) scale += std::fabs(view.b(k, i));
        if (!negligible(scale, m - i)) {
            steps.divide_column(view, m, i, scale);
            for (int k = i; k < m; ++k) s += view.b(k, i) * view.b(k, i);
            const double f = view.b(i, i);
            g = -with_sign_of(std::sqrt(s), f);
            const double h = f * g - s;
            view.b(i, i) = f - g;
            if (i != n - 1) steps.reflect_columns(view, m, n, i, h);
            for (int k = i; k < m; ++k) view.b(k, i) *= scale;
        }
        w[i] = scale * g;

        // Row step: zero B[i][i+2..n-1].
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(view.b(i, k));
            if (!negligible(scale, n - l)) {
                for (int k = l; k < n; ++k) {
                    view.b(i, k) /= scale;
                    s += view.b(i, k) * view.b(i, k);
                }
                const double f = view.b(i, l);
                g = -with_sign_of(std::sqrt(s), f);
                const double h = f * g - s;
                view.b(i, l) = f - g;
                // e[l..] is free until the next i writes e[l]: use it for
                // the scaled Householder vector.
                for (int k = l; k < n; ++k) e[k] = view.b(i, k) / h;
                steps.reflect_rows(view, m, n, i, e);
                for (int k = l; k < n; ++k) view.b(i, k) *= scale;
            } else {
                steps.skip_row_step(view, m, n, i);
            }
        }
        const double row_bound = std::fabs(w[i]) + std::fabs(e[i]);
        if (row_bound > bound) bound = row_bound;
    }
    return bound;
}

// V = product of the right-hand Householder transformations.
template <class View, class Steps>
void accumulate_right(const View& view, Steps& steps, int n, const double* e) {
    double g = 0.0;  // the last row step (i = n - 1) is always skipped
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                for (int j = l; j < n; ++j) {
                    view.v(j, i) = (view.b(i, j) / view.b(i, l)) / g;
                }
                steps.accumulate_right_columns(view, n, i, l);
            }
            for (int j = l; j < n; ++j) {
                view.v(i, j) = 0.0;
                view.v(j, i) = 0.0;
            }
        }
        view.v(i, i) = 1.0;
        g = e[i];
        l = i;
    }
}

// B = the first n columns of the product of the left-hand transformations.
// Steps that can take several consecutive i at once (each element still
// seeing its steps in decreasing i) are given blocks of them.
template <class View, class Steps>
void accumulate_left(const View& view, Steps& steps, int m, int n, const double* w) {
    if constexpr (requires { steps.accumulate_left_block(view, m, n, 0, 0, w); }) {
        const int block = steps.left_block(m);
        if (block > 1) {
            for (int high = n - 1; high >= 0; high -= block) {
                const int low = high - block + 1 > 0 ? high - block + 1 : 0;
                steps.accumulate_left_block(view, m, n, high, low, w);
            }
            return;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        const double g = w[i];
        for (int j = l; j < n; ++j) view.b(i, j) = 0.0;
        if (g != 0.0) {
            steps.accumulate_left_columns(view, m, n, i, g);
            steps.divide_column(view, m, i, g);
        } else {
            for (int j = i; j < m; ++j) view.b(j, i) = 0.0;
        }
        view.b(i, i) += 1.0;
    }
}

// Where the bidiagonal splits above k: the largest l <= k with e[l]
// negligible (then l is the top of an unreduced block l..k), or with
// w[l - 1] negligible (then e[l] must first be cancelled).  The scan
// always ends at l = 0: e[0] is zero, and stopping there regardless keeps
// w[-1] from ever being read.
struct Split {
    int l;
    bool cancel;
};

Split find_split(const double* w, const double* e, int k, double bound) {
    for (int l = k; l >= 0; --l) {
        if (l == 0 || std::fabs(e[l]) + bound == bound) return {l, false};
        if (std::fabs(w[l - 1]) + bound == bound) return {l, true};
    }
    return {0, false};
}

// w[l-1] is negligible: chase e[l] out with rotations of columns l-1 and
// i of B, i = l .. k, until what is left of it is negligible too.
template <class View, class Steps>
void cancel_superdiagonal(const View& view, Steps& steps, int m, double* w, double* e, int l,
                          int k, double bound) {
    double c = 0.0;
    double s = 1.0;
    for (int i = l; i <= k; ++i) {
        const double f = s * e[i];
        e[i] = c * e[i];
        if (std::fabs(f) + bound == bound) break;
        const double g = w[i];
        const double h = hypotenuse(f, g);
        w[i] = h;
        c = g / h;
        s = -f / h;
        steps.cancel_rotate_b(view, m, l - 1, i, c, s);
    }
}

// The shift of a sweep over l..k, from the trailing 2 x 2 block of the
// bidiagonal's Gram matrix: the first f of the sweep.
double sweep_shift(const double* w, const double* e, int l, int k) {
    const double x = w[l];
    const double y = w[k - 1];
    const double z = w[k];
    const double h = e[k];
    double g = e[k - 1];
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = hypotenuse(f, 1.0);
    return ((x - z) * (x + z) + h * ((y / (f + with_sign_of(g, f))) - h)) / x;
}

// One implicitly shifted QR sweep from l to k, starting from the shift's
// f: each j turns columns j and j + 1 of V, then of B.
template <class View, class Steps>
void qr_sweep(const View& view, Steps& steps, int m, int n, double* w, double* e, int l, int k,
              double f) {
    steps.begin_sweep(view, m, l, k);
    double x = w[l];
    double c = 1.0;
    double s = 1.0;
    for (int j = l; j < k; ++j) {
        const int i = j + 1;
        double g = e[i];
        double y = w[i];
        double h = s * g;
        g = c * g;
        double z = hypotenuse(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        steps.sweep_rotate_v(view, n, j, c, s);
        z = hypotenuse(f, h);
        w[j] = z;
        if (z != 0.0) {
            c = f / z;
            s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        steps.sweep_rotate_b(view, m, j, c, s);
    }
    steps.finish_sweep(view, m, n, l, k);
    e[l] = 0.0;
    e[k] = f;
    w[k] = x;
}

// QR sweeps on the bidiagonal (w, e) until every superdiagonal entry is
// negligible against the bound; returns the lowest index that did not
// converge within the sweep limit, or 0.  A converged value is made
// non-negative by negating its column of V; one that reached the limit is
// left as it stands.
template <class View, class Steps>
int diagonalise(const View& view, Steps& steps, int m, int n, double* w, double* e,
                double bound) {
    int status = 0;
    for (int k = n - 1; k >= 0; --k) {
        for (int sweeps = 0;; ++sweeps) {
            const Split split = find_split(w, e, k, bound);
            const int l = split.l;
            if (split.cancel) cancel_superdiagonal(view, steps, m, w, e, l, k, bound);
            if (l == k) {
                if (w[k] < 0.0) {
                    w[k] = -w[k];
                    steps.negate_v_column(view, n, k);
                }
                break;
            }
            if (sweeps == kMaxSweeps) {
                status = k;
                break;
            }
            qr_sweep(view, steps, m, n, w, e, l, k, sweep_shift(w, e, l, k));
        }
    }
    steps.finish_diagonalisation(view, m, n);
    return status;
}

template <class View, class Steps>
int decompose(const View& view, Steps& steps, int m, int n, double* w, double* e) {
    const double bound = bidiagonalise(view, steps, m, n, w, e);
    accumulate_right(view, steps, n, e);
    accumulate_left(view, steps, m, n, w);
    return diagonalise(view, steps, m, n, w, e, bound);
}

template <class Steps>
int decompose_either_way(Steps& steps, int rows, int columns, double** matrix,
                         double* singular_values, double** square_matrix,
                         double* superdiagonal) {
    if (rows >= columns) {
        return decompose(DirectView{matrix, square_matrix}, steps, rows, columns,
                         singular_values, superdiagonal);
    }
    return decompose(CrosswiseView{matrix, square_matrix}, steps, columns, rows,
                     singular_values, superdiagonal);
}

// A tall matrix through a copy of its columns laid out as rows: the same
// working matrix, read crosswise, so that the steps run along the copy's
// rows as they do for a wide matrix, and split over threads as well.  The
// crosswise view keeps V as it is, where the caller wants it transposed.
int decompose_tall_through_copy(StreamedSteps& steps, TransposedCopy& copy,
                                ThreadTeam& team, int rows, int columns, double** matrix,
                                double* singular_values, double** square_matrix,
                                double* superdiagonal) {
    const int status = decompose(CrosswiseView{copy.rows(), square_matrix}, steps, rows,
                                 columns, singular_values, superdiagonal);
    copy.put_back(matrix, team, steps.kernels());
    for (int i = 0; i < columns; ++i) {
        for (int j = i + 1; j < columns; ++j) {
            const double v = square_matrix[i][j];
            square_matrix[i][j] = square_matrix[j][i];
            square_matrix[j][i] = v;
        }
    }
    return status;
}

// Whether the rows lie evenly spaced a multiple of four cache lines apart:
// then one position of every row falls in at most a quarter of the sets of
// the first-level cache, and the steps that run across the rows evict
// their own lines.
bool rows_crowd_cache_sets(double* const* rows, int count) {
    constexpr std::uintptr_t kFourLines = 256;
    if (count < 2) return false;
    const std::uintptr_t step = reinterpret_cast<std::uintptr_t>(rows[1]) -
                                reinterpret_cast<std::uintptr_t>(rows[0]);
    if (step % kFourLines != 0) return false;
    for (int r = 1; r + 1 < count; ++r) {
        if (reinterpret_cast<std::uintptr_t>(rows[r + 1]) -
                reinterpret_cast<std::uintptr_t>(rows[r]) !=
            step) {
            return false;
        }
    }
    return true;
}

// A wide matrix whose rows crowd the cache sets through a copy of its rows
// laid out anew; the working matrix and V are read as they would be in
// place.
int decompose_wide_through_copy(StreamedSteps& steps, TransposedCopy& copy, ThreadTeam& team,
                                int rows, int columns, double** matrix,
                                double* singular_values, double** square_matrix,
                                double* superdiagonal) {
    const int status = decompose(CrosswiseView{copy.rows(), square_matrix}, steps, columns,
                                 rows, singular_values, superdiagonal);
    copy.put_back(matrix, team, steps.kernels());
    return status;
}

}  // namespace

DecompositionRoute default_decomposition_route() {
    return DecompositionRoute{true, best_row_kernel_set(), configured_thread_count()};
}

int singular_value_decomposition(int rows, int columns, double** matrix,
                                 double* singular_values,
                                 double** square_matrix) {
    return singular_value_decomposition(rows, columns, matrix, singular_values,
                                        square_matrix, default_decomposition_route());
}

int singular_value_decomposition(int rows, int columns, double** matrix,
                                 double* singular_values, double** square_matrix,
                                 const DecompositionRoute& route) {
    Scratch<double> superdiagonal = Scratch<double>::allocate_int(columns);
    if (!superdiagonal.ok()) return -1;
    const int m = rows >= columns ? rows : columns;
    const int n = rows >= columns ? columns : rows;
    if (route.streamed) {
        // Without room for the streamed steps' accumulators the plain
        // steps, which need none, give the same result.  A matrix smaller
        // than one thread's part starts no thread.
        const double elements = static_cast<double>(m) * static_cast<double>(n);
        const bool worth_threads =
            elements >= static_cast<double>(route.part_limits.minimum_part_work);
        ThreadTeam team(worth_threads ? route.threads : 1);
        StreamedSteps steps(row_kernels(route.kernels), team, route.part_limits, m, n);
        if (steps.ok()) {
            if (rows >= columns && route.columns_as_rows) {
                TransposedCopy copy;
                copy.take_from(matrix, static_cast<std::size_t>(rows),
                               static_cast<std::size_t>(columns), team, steps.kernels());
                if (copy.active()) {
                    return decompose_tall_through_copy(steps, copy, team, rows, columns,
                                                       matrix, singular_values,
                                                       square_matrix, superdiagonal.get());
                }
            }
            if (rows < columns && route.relay_crowded_rows &&
                rows_crowd_cache_sets(matrix, rows)) {
                TransposedCopy copy;
                copy.take_rows_from(matrix, static_cast<std::size_t>(rows),
                                    static_cast<std::size_t>(columns), team);
                if (copy.active()) {
                    return decompose_wide_through_copy(steps, copy, team, rows, columns,
                                                       matrix, singular_values,
                                                       square_matrix, superdiagonal.get());
                }
            }
            return decompose_either_way(steps, rows, columns, matrix, singular_values,
                                        square_matrix, superdiagonal.get());
        }
    }
    PlainSteps steps;
    return decompose_either_way(steps, rows, columns, matrix, singular_values,
                                square_matrix, superdiagonal.get());
}

}  // namespace lacuna
