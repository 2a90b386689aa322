// The bulk steps of the decomposition as plain element-by-element loops
// through the working view, in the order the algorithm states them.  They
// need no memory, and they are the reference every faster way of taking
// the same steps is compared with bit for bit.
#pragma once

namespace lacuna {

struct PlainSteps {
    // Column step of the bidiagonalisation, i < n - 1: for each column j
    // after i, s = sum over k >= i of B[k][i] B[k][j], then B[k][j] +=
    // (s / h) B[k][i] for k >= i.
    template <class View>
    void reflect_columns(const View& view, int m, int n, int i, double h) {
        for (int j = i + 1; j < n; ++j) {
            double sum = 0.0;
            for (int k = i; k < m; ++k) sum += view.b(k, i) * view.b(k, j);
            const double factor = sum / h;
            for (int k = i; k < m; ++k) view.b(k, j) += factor * view.b(k, i);
        }
    }

    // Row step: for each row j > i, s = sum over k > i of B[j][k] B[i][k],
    // then B[j][k] += s e[k] for k > i.
    template <class View>
    void reflect_rows(const View& view, int m, int n, int i, const double* e) {
        const int l = i + 1;
        for (int j = l; j < m; ++j) {
            double sum = 0.0;
            for (int k = l; k < n; ++k) sum += view.b(j, k) * view.b(i, k);
            for (int k = l; k < n; ++k) view.b(j, k) += sum * e[k];
        }
    }

    // B[k][i] /= divisor for k = i .. m - 1.
    template <class View>
    void divide_column(const View& view, int m, int i, double divisor) {
        for (int k = i; k < m; ++k) view.b(k, i) /= divisor;
    }

    // A row step that does not happen (its row is negligible): nothing is
    // left over from the column step.
    template <class View>
    void skip_row_step(const View&, int, int, int) {}

    // Right accumulation, columns l.. of V against column i:
    // s = sum over k >= l of B[i][k] V[k][j]; V[k][j] += s V[k][i].
    template <class View>
    void accumulate_right_columns(const View& view, int n, int i, int l) {
        for (int j = l; j < n; ++j) {
            double sum = 0.0;
            for (int k = l; k < n; ++k) sum += view.b(i, k) * view.v(k, j);
            for (int k = l; k < n; ++k) view.v(k, j) += sum * view.v(k, i);
        }
    }

    // Left accumulation: s = sum over k > i of B[k][i] B[k][j];
    // f = (s / B[i][i]) / g; B[k][j] += f B[k][i] for k >= i.
    template <class View>
    void accumulate_left_columns(const View& view, int m, int n, int i, double g) {
        for (int j = i + 1; j < n; ++j) {
            double sum = 0.0;
            for (int k = i + 1; k < m; ++k) sum += view.b(k, i) * view.b(k, j);
            const double f = (sum / view.b(i, i)) / g;
            for (int k = i; k < m; ++k) view.b(k, j) += f * view.b(k, i);
        }
    }

    // A rotation of columns j and j + 1 of V (n rows) or of B (m rows)
    // within a QR sweep, applied at once.
    template <class View>
    void sweep_rotate_v(const View& view, int n, int j, double c, double s) {
        rotate_v(view, n, j, j + 1, c, s);
    }
    template <class View>
    void sweep_rotate_b(const View& view, int m, int j, double c, double s) {
        rotate_b(view, m, j, j + 1, c, s);
    }
    template <class View>
    void begin_sweep(const View&, int, int, int) {}
    template <class View>
    void finish_sweep(const View&, int, int, int, int) {}
    template <class View>
    void finish_diagonalisation(const View&, int, int) {}

    // Column k of V negated (all n entries).
    template <class View>
    void negate_v_column(const View& view, int n, int k) {
        for (int j = 0; j < n; ++j) view.v(j, k) = -view.v(j, k);
    }

    // A rotation of columns p and q of B that cancels a superdiagonal entry.
    template <class View>
    void cancel_rotate_b(const View& view, int m, int p, int q, double c, double s) {
        rotate_b(view, m, p, q, c, s);
    }

    // Columns p and q of B by (c, s), every one of the m rows.
    template <class View>
    static void rotate_b(const View& view, int m, int p, int q, double c, double s) {
        for (int r = 0; r < m; ++r) {
            const double a = view.b(r, p);
            const double b = view.b(r, q);
            view.b(r, p) = a * c + b * s;
            view.b(r, q) = b * c - a * s;
        }
    }

    // Columns p and q of V by (c, s), every one of the n rows.
    template <class View>
    static void rotate_v(const View& view, int n, int p, int q, double c, double s) {
        for (int r = 0; r < n; ++r) {
            const double a = view.v(r, p);
            const double b = view.v(r, q);
            view.v(r, p) = a * c + b * s;
            view.v(r, q) = b * c - a * s;
        }
    }
};

}  // namespace lacuna
