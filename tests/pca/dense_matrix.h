// Small dense matrices for the decomposition tests: row-pointer views of
// separately allocated rows, products, and an independent Jacobi
// eigenvalue routine for symmetric matrices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

namespace lacuna_test {

// Owns each row as its own vector and keeps a parallel array of row pointers for routines that
// take double**. pointers_[i] must equal storage_[i].data() at all times, so a row may be
// overwritten but not resized once the object is built.
class DenseMatrix {
public:
    DenseMatrix(int rows, int columns, double fill = 0.0)
        : rows_(rows), columns_(columns),
          storage_(static_cast<std::size_t>(rows),
                   std::vector<double>(static_cast<std::size_t>(columns), fill)) {
        for (auto& row : storage_) pointers_.push_back(row.data());
    }
    // The implicit copy would take over the other matrix's row addresses, and writes through
    // pointers() would then change the source. The pointers are rebuilt after the assignment
    // because that may replace the row buffers made by the delegated constructor.
    DenseMatrix(const DenseMatrix& other)
        : DenseMatrix(other.rows_, other.columns_) {
        storage_ = other.storage_;
        pointers_.clear();
        for (auto& row : storage_) pointers_.push_back(row.data());
    }
    // Deleted because memberwise assignment would leave pointers_ aimed at the other matrix's
    // rows.
    DenseMatrix& operator=(const DenseMatrix&) = delete;

    // The column count comes from the first row, and all rows must share that length: a longer one
    // could move its buffer away from the stored pointer. No rows gives a 0 x 0 matrix.
    static DenseMatrix from_rows(const std::vector<std::vector<double>>& rows) {
        DenseMatrix m(static_cast<int>(rows.size()),
                      rows.empty() ? 0 : static_cast<int>(rows[0].size()));
        for (int i = 0; i < m.rows_; ++i) m.storage_[i] = rows[i];
        return m;
    }

    // Draws row by row, so a given engine state fixes the matrix; the engine is left advanced for
    // the next caller.
    static DenseMatrix random(int rows, int columns, std::mt19937_64& engine) {
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        DenseMatrix m(rows, columns);
        for (auto& row : m.storage_)
            for (double& v : row) v = uniform(engine);
        return m;
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Writes through these pointers land in storage_ and show up in operator(). The rows are not
    // contiguous, so stepping past the end of one does not reach the next.
    double** pointers() { return pointers_.data(); }
    double& operator()(int i, int j) { return storage_[i][j]; }
    double operator()(int i, int j) const { return storage_[i][j]; }
    // Compares values, not bits: 0.0 equals -0.0, and a matrix holding a NaN differs from itself.
    bool operator==(const DenseMatrix& other) const {
        return storage_ == other.storage_;
    }

    DenseMatrix transposed() const {
        DenseMatrix t(columns_, rows_);
        for (int i = 0; i < rows_; ++i)
            for (int j = 0; j < columns_; ++j) t(j, i) = (*this)(i, j);
        return t;
    }

    double max_abs() const {
        double m = 0.0;
        for (const auto& row : storage_)
            for (double v : row) m = std::max(m, std::fabs(v));
        return m;
    }

private:
    int rows_;
    int columns_;
    std::vector<std::vector<double>> storage_;
    std::vector<double*> pointers_;
};

// Needs a.columns() == b.rows(), which is not checked. An inner dimension of 0 gives all zeros.
inline DenseMatrix multiply(const DenseMatrix& a, const DenseMatrix& b) {
    DenseMatrix c(a.rows(), b.columns());
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < b.columns(); ++j) {
            double sum = 0.0;
            for (int k = 0; k < a.columns(); ++k) sum += a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    return c;
}

// Same as multiplying on the right by a diagonal matrix of the factors; needs at least one factor
// per column.
inline DenseMatrix scale_columns(const DenseMatrix& a,
                                 const std::vector<double>& factors) {
    DenseMatrix c(a);
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.columns(); ++j) c(i, j) *= factors[j];
    return c;
}

// Largest |entry| of a^T a - I: how far the columns are from orthonormal.
inline double column_orthonormality_error(const DenseMatrix& a) {
    DenseMatrix gram = multiply(a.transposed(), a);
    double worst = 0.0;
    for (int i = 0; i < gram.rows(); ++i)
        for (int j = 0; j < gram.columns(); ++j)
            worst = std::max(worst, std::fabs(gram(i, j) - (i == j ? 1.0 : 0.0)));
    return worst;
}

// Loops over the shape of a, so b must be at least as large in both directions.
inline double max_abs_difference(const DenseMatrix& a, const DenseMatrix& b) {
    double worst = 0.0;
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.columns(); ++j)
            worst = std::max(worst, std::fabs(a(i, j) - b(i, j)));
    return worst;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations, largest
// first.
inline std::vector<double> jacobi_eigenvalues(DenseMatrix s) {
    // s is taken by value because the rotations overwrite it.
    const int n = s.rows();
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) off += s(p, q) * s(p, q);
        // The threshold is absolute and applies to the sum of squares above the diagonal. A
        // diagonal or 1 x 1 matrix stops here before any rotation; the sweep limit ends the loop
        // otherwise.
        if (off < 1e-300) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                // Already zero, so there is nothing to rotate away, and theta would divide by
                // zero.
                if (s(p, q) == 0.0) continue;
                const double theta = (s(q, q) - s(p, p)) / (2.0 * s(p, q));
                // The smaller root of t*t + 2*theta*t - 1 = 0, which keeps |t| <= 1. With both
                // diagonal entries 2 and s(p, q) = 1, theta is 0, t is 1, c and sn are about
                // 0.707, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) /
                                 (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double sn = t * c;
                // Both new entries need both old ones, hence the copies a and b. The row loop
                // below must work on the result of this one: together they apply the rotation from
                // both sides, which keeps s symmetric and its eigenvalues unchanged.
                for (int k = 0; k < n; ++k) {  // columns p, q
                    const double a = s(k, p), b = s(k, q);
                    s(k, p) = c * a - sn * b;
                    s(k, q) = sn * a + c * b;
                }
                for (int k = 0; k < n; ++k) {  // rows p, q
                    const double a = s(p, k), b = s(q, k);
                    s(p, k) = c * a - sn * b;
                    s(q, k) = sn * a + c * b;
                }
            }
    }
    // With the off-diagonal entries gone, the diagonal holds the eigenvalues, in no particular
    // order. For a rank-deficient Gram matrix, rounding can leave tiny negative values where zeros
    // belong.
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(s(i, i));
    std::sort(values.begin(), values.end(), std::greater<double>());
    return values;
}

// Squared singular values of a, largest first, from the smaller Gram
// matrix.
inline std::vector<double> squared_singular_values(const DenseMatrix& a) {
    // Both Gram matrices have the same nonzero eigenvalues; the smaller yields exactly min(rows,
    // columns) of them. A 9 x 4 matrix gives 4 values, not 9 with 5 near zero.
    if (a.rows() >= a.columns()) return jacobi_eigenvalues(multiply(a.transposed(), a));
    return jacobi_eigenvalues(multiply(a, a.transposed()));
}

struct Shape {
    const char* name;
    int rows;
    int columns;
    int rank;  // -1: full random; 0: zero matrix; r: product of rank r
};

inline std::ostream& operator<<(std::ostream& out, const Shape& shape) {
    return out << shape.name << " " << shape.rows << "x" << shape.columns;
}

// For a positive rank r, a rows x r factor times an r x columns factor cannot exceed rank r. Rank
// 0 draws nothing from the engine.
inline DenseMatrix make_matrix(const Shape& shape, std::mt19937_64& engine) {
    if (shape.rank == 0) return DenseMatrix(shape.rows, shape.columns);
    if (shape.rank < 0) return DenseMatrix::random(shape.rows, shape.columns, engine);
    return multiply(DenseMatrix::random(shape.rows, shape.rank, engine),
                    DenseMatrix::random(shape.rank, shape.columns, engine));
}

// Built on the first call and shared afterwards. Where one engine fills the shapes in sequence,
// inserting or reordering entries changes the values of the matrices that follow.
inline const std::vector<Shape>& test_shapes() {
    static const std::vector<Shape> shapes = {
        {"tall", 9, 4, -1},        {"wide", 4, 9, -1},
        {"square", 6, 6, -1},      {"large_tall", 40, 25, -1},
        {"large_wide", 25, 40, -1}, {"rank_deficient_tall", 8, 5, 2},
        {"rank_deficient_wide", 5, 8, 2}, {"rank_deficient_square", 6, 6, 3},
        {"one_row", 1, 6, -1},     {"one_column", 6, 1, -1},
        {"one_by_one", 1, 1, -1},  {"zero_tall", 5, 3, 0},
        {"zero_wide", 3, 5, 0},
    };
    return shapes;
}

}  // namespace lacuna_test
