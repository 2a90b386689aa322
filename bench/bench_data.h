// Random data matrices with gaps for the benchmarks: uniform values, about
// a tenth of them missing, unit weights, row pointers into one block.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace bench_data {

class Matrix {
public:
    Matrix(int rows, int columns, double missing_share, unsigned seed)
        : rows_(rows), columns_(columns),
          values_(static_cast<std::size_t>(rows) * columns),
          flags_(values_.size(), 1), weights_(columns, 1.0) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uniform(0.0, 10.0);
        std::bernoulli_distribution missing(missing_share);
        for (std::size_t i = 0; i < values_.size(); ++i) {
            values_[i] = uniform(rng);
            if (missing(rng)) flags_[i] = 0;
        }
        for (int i = 0; i < rows; ++i) {
            row_.push_back(values_.data() + static_cast<std::size_t>(i) * columns);
            mask_.push_back(flags_.data() + static_cast<std::size_t>(i) * columns);
        }
    }
    // Values rounded to whole numbers: many ties, as in ordinal data.
    void round_values() {
        for (double& v : values_) v = static_cast<double>(static_cast<int>(v));
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double** data() { return row_.data(); }
    int** mask() { return mask_.data(); }
    double* weights() { return weights_.data(); }
    // Restores values written over by an analysis from `original`.
    void copy_values_from(const Matrix& original) { values_ = original.values_; }

private:
    int rows_, columns_;
    std::vector<double> values_;
    std::vector<int> flags_;
    std::vector<double> weights_;
    std::vector<double*> row_;
    std::vector<int*> mask_;
};

}  // namespace bench_data
