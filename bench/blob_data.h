// Complete-layout data for the headline and kernel benchmarks: a
// row-pointer matrix with its mask and unit weights, filled with Gaussian
// blobs or standard normal values.  The generator engine is a parameter so
// that each benchmark keeps the stream (and so the data) it was measured on.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace bench_data {

class Blobs {
public:
    Blobs(int rows, int columns)
        : rows_(rows), columns_(columns),
          values_(static_cast<std::size_t>(rows) * columns),
          flags_(values_.size(), 1), weights_(rows > columns ? rows : columns, 1.0) {
        for (int i = 0; i < rows; ++i) {
            row_.push_back(values_.data() + static_cast<std::size_t>(i) * columns);
            mask_.push_back(flags_.data() + static_cast<std::size_t>(i) * columns);
        }
    }

    // Items around `centres` centres drawn uniformly in [-10, 10]^columns
    // (item i around centre i mod centres), each value the centre's plus a
    // standard normal deviate; each value then missing with probability
    // `missing_share` (no draw for it when the share is 0).
    template <class Engine = std::mt19937_64>
    static Blobs around_centres(int rows, int columns, int centres, unsigned seed,
                                double missing_share = 0.0) {
        Blobs m(rows, columns);
        Engine rng(seed);
        std::uniform_real_distribution<double> place(-10.0, 10.0);
        std::normal_distribution<double> spread(0.0, 1.0);
        std::bernoulli_distribution missing(missing_share);
        std::vector<double> centre(static_cast<std::size_t>(centres) * columns);
        for (double& c : centre) c = place(rng);
        for (int i = 0; i < rows; ++i) {
            const double* c = centre.data() + static_cast<std::size_t>(i % centres) * columns;
            for (int j = 0; j < columns; ++j) {
                m.row_[i][j] = c[j] + spread(rng);
                if (missing_share > 0.0 && missing(rng)) m.mask_[i][j] = 0;
            }
        }
        return m;
    }

    static Blobs normal(int rows, int columns, unsigned seed) {
        Blobs m(rows, columns);
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> standard(0.0, 1.0);
        for (double& v : m.values_) v = standard(rng);
        return m;
    }

    Blobs(const Blobs&) = delete;
    Blobs& operator=(const Blobs&) = delete;
    // Moving keeps the value blocks, so the row pointers stay valid.
    Blobs(Blobs&&) = default;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double** data() { return row_.data(); }
    int** mask() { return mask_.data(); }
    double* weights() { return weights_.data(); }
    void copy_values_from(const Blobs& other) { values_ = other.values_; }

private:
    int rows_, columns_;
    std::vector<double> values_;
    std::vector<int> flags_;
    std::vector<double> weights_;
    std::vector<double*> row_;
    std::vector<int*> mask_;
};

// A rows x columns matrix for an export to fill, as row pointers.
template <class T>
class OutputRows {
public:
    OutputRows(int rows, int columns)
        : block_(static_cast<std::size_t>(rows) * columns), row_(rows) {
        for (int i = 0; i < rows; ++i)
            row_[i] = block_.data() + static_cast<std::size_t>(columns) * i;
    }
    T** data() { return row_.data(); }

private:
    std::vector<T> block_;
    std::vector<T*> row_;
};

}  // namespace bench_data
