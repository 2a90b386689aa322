// The decomposition as it was first written, every bulk loop walked
// element by element through the row pointers: kept verbatim as the
// reference the library's routes are compared with bit for bit.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace lacuna_test::reference {
namespace detail {

constexpr int kMaxSweeps = 30;

// rows >= columns: B is the matrix itself; V is stored transposed.
struct DirectView {
    double** matrix;
    double** square;
    double& b(int i, int j) const { return matrix[i][j]; }
    double& v(int i, int j) const { return square[j][i]; }
};

// rows < columns: B is the transpose of the matrix; V is stored as is.
struct CrosswiseView {
    double** matrix;
    double** square;
    double& b(int i, int j) const { return matrix[j][i]; }
    double& v(int i, int j) const { return square[i][j]; }
};

// |a| carrying the sign of f (f = 0 counts as positive).
inline double with_sign_of(double a, double f) {
    return f >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// Entries whose mean magnitude is below the smallest normal double are
// treated as zero: a Householder step on them would work with a handful
// of significant bits, and its accumulation, which divides by the
// resulting tiny g, overflows to infinity.  Rank-deficient matrices (a
// constant one, say) reduce to such a cascade of ever smaller residues.
inline bool negligible(double scale, int count) {
    return scale < static_cast<double>(count) * std::numeric_limits<double>::min();
}

inline double hypotenuse(double a, double b) { return std::sqrt(a * a + b * b); }

// Columns p and q of B by (c, s), every one of the m rows.
template <class View>
void rotate_b(const View& view, int m, int p, int q, double c, double s) {
    for (int r = 0; r < m; ++r) {
        const double a = view.b(r, p);
        const double b = view.b(r, q);
        view.b(r, p) = a * c + b * s;
        view.b(r, q) = b * c - a * s;
    }
}

// Columns p and q of V by (c, s), every one of the n rows.
template <class View>
void rotate_v(const View& view, int n, int p, int q, double c, double s) {
    for (int r = 0; r < n; ++r) {
        const double a = view.v(r, p);
        const double b = view.v(r, q);
        view.v(r, p) = a * c + b * s;
        view.v(r, q) = b * c - a * s;
    }
}

// Householder steps from the left (columns) and the right (rows): leaves
// the diagonal in w, the superdiagonal in e (e[0] = 0) and the
// Householder vectors in B.  Returns the norm bound of the bidiagonal.
template <class View>
double bidiagonalise(const View& view, int m, int n, double* w, double* e) {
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
            for (int k = i; k < m; ++k) {
                view.b(k, i) /= scale;
                s += view.b(k, i) * view.b(k, i);
            }
            const double f = view.b(i, i);
            g = -with_sign_of(std::sqrt(s), f);
            const double h = f * g - s;
            view.b(i, i) = f - g;
            if (i != n - 1) {
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k < m; ++k) sum += view.b(k, i) * view.b(k, j);
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k) view.b(k, j) += factor * view.b(k, i);
                }
            }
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
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k) sum += view.b(j, k) * view.b(i, k);
                    for (int k = l; k < n; ++k) view.b(j, k) += sum * e[k];
                }
                for (int k = l; k < n; ++k) view.b(i, k) *= scale;
            }
        }
        const double row_bound = std::fabs(w[i]) + std::fabs(e[i]);
        if (row_bound > bound) bound = row_bound;
    }
    return bound;
}

// V = product of the right-hand Householder transformations.
template <class View>
void accumulate_right(const View& view, int n, const double* e) {
    double g = 0.0;  // the last row step (i = n - 1) is always skipped
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                for (int j = l; j < n; ++j) {
                    view.v(j, i) = (view.b(i, j) / view.b(i, l)) / g;
                }
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k) sum += view.b(i, k) * view.v(k, j);
                    for (int k = l; k < n; ++k) view.v(k, j) += sum * view.v(k, i);
                }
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
template <class View>
void accumulate_left(const View& view, int m, int n, const double* w) {
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        const double g = w[i];
        for (int j = l; j < n; ++j) view.b(i, j) = 0.0;
        if (g != 0.0) {
            for (int j = l; j < n; ++j) {
                double sum = 0.0;
                for (int k = l; k < m; ++k) sum += view.b(k, i) * view.b(k, j);
                const double f = (sum / view.b(i, i)) / g;
                for (int k = i; k < m; ++k) view.b(k, j) += f * view.b(k, i);
            }
            for (int j = i; j < m; ++j) view.b(j, i) /= g;
        } else {
            for (int j = i; j < m; ++j) view.b(j, i) = 0.0;
        }
        view.b(i, i) += 1.0;
    }
}

// QR sweeps on the bidiagonal (w, e) until every superdiagonal entry is
// negligible against the bound; returns the lowest index that did not
// converge within the sweep limit, or 0.
template <class View>
int diagonalise(const View& view, int m, int n, double* w, double* e,
                double bound) {
    int status = 0;
    for (int k = n - 1; k >= 0; --k) {
        for (int sweeps = 0;; ++sweeps) {
            // Split test.  The scan always ends at l = 0: e[0] is zero, and
            // stopping there regardless keeps w[-1] from ever being read.
            int l = k;
            bool cancel = false;
            for (; l >= 0; --l) {
                if (l == 0 || std::fabs(e[l]) + bound == bound) break;
                if (std::fabs(w[l - 1]) + bound == bound) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // w[l-1] is negligible: chase e[l] out with rotations of
                // columns l-1 and i of B.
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
                    rotate_b(view, m, l - 1, i, c, s);
                }
            }

            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) view.v(j, k) = -view.v(j, k);
                }
                break;
            }
            if (sweeps == kMaxSweeps) {
                status = k;
                break;
            }

            // Shift from the trailing 2 x 2 block.
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + with_sign_of(g, f))) - h)) / x;

            // One implicit QR sweep from l to k.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j < k; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                rotate_v(view, n, j, i, c, s);
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate_b(view, m, j, i, c, s);
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    return status;
}

template <class View>
int decompose(const View& view, int m, int n, double* w, double* e) {
    const double bound = bidiagonalise(view, m, n, w, e);
    accumulate_right(view, n, e);
    accumulate_left(view, m, n, w);
    return diagonalise(view, m, n, w, e, bound);
}

}  // namespace detail

inline int singular_value_decomposition(int rows, int columns, double** matrix,
                                 double* singular_values,
                                 double** square_matrix) {
    using namespace detail;
    std::vector<double> superdiagonal(columns > 0 ? columns : 0);
    if (rows >= columns) {
        return decompose(DirectView{matrix, square_matrix}, rows, columns,
                         singular_values, superdiagonal.data());
    }
    return decompose(CrosswiseView{matrix, square_matrix}, columns, rows,
                     singular_values, superdiagonal.data());
}

}  // namespace lacuna_test::reference
