// Random data matrices with gaps for the benchmarks: uniform values in
// [0, 10), about a tenth of them missing, unit weights, in the tests' host
// layout (tests/support/row_pointer_matrix.h).
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include "support/row_pointer_matrix.h"

namespace bench_data {

class Matrix {
public:
    Matrix(int rows, int columns, double missing_share, unsigned seed)
        : matrix_(generate(rows, columns, missing_share, seed)),
          weights_(columns, 1.0) {}

    // Values rounded to whole numbers: many ties, as in ordinal data.
    void round_values() {
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < columns(); ++c)
                matrix_.at(r, c) = static_cast<double>(static_cast<int>(matrix_.at(r, c)));
    }
    int rows() const { return matrix_.rows(); }
    int columns() const { return matrix_.columns(); }
    double** data() { return matrix_.data(); }
    int** mask() { return matrix_.mask(); }
    double* weights() { return weights_.data(); }
    // Restores values written over by an analysis from `original`.
    void copy_values_from(const Matrix& original) {
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < columns(); ++c)
                matrix_.at(r, c) = original.matrix_.cdata()[r][c];
    }

private:
    static lacuna_test::RowPointerMatrix generate(int rows, int columns,
                                                  double missing_share,
                                                  unsigned seed) {
        const auto size = static_cast<std::size_t>(rows) * columns;
        std::vector<double> values(size);
        std::vector<int> flags(size, 1);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uniform(0.0, 10.0);
        std::bernoulli_distribution missing(missing_share);
        for (std::size_t i = 0; i < size; ++i) {
            values[i] = uniform(rng);
            if (missing(rng)) flags[i] = 0;
        }
        return lacuna_test::RowPointerMatrix(rows, columns, values, flags);
    }

    lacuna_test::RowPointerMatrix matrix_;
    std::vector<double> weights_;
};

}  // namespace bench_data
