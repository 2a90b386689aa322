// The test matrix in the host layout, shared by the unit tests and the
// benchmarks: a data matrix and its mask as arrays of row pointers to
// doubles and to ints.  Rows can sit in one block or apart from each other,
// in any order, with junk between them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace lacuna_test {

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

class RowPointerMatrix {
public:
    // `values` row by row; `present` likewise (empty: everything present).
    // With `scatter_seed` != 0 the rows are placed in a shuffled order with
    // gaps of junk between them.
    RowPointerMatrix(int rows, int columns, const std::vector<double>& values,
                     const std::vector<int>& present = {},
                     unsigned scatter_seed = 0)
        : rows_(rows), columns_(columns) {
        const int stride = scatter_seed == 0 ? columns : columns + 3;
        value_store_.assign(static_cast<std::size_t>(rows) * stride + 1,
                            -9.75e300);
        mask_store_.assign(static_cast<std::size_t>(rows) * stride + 1, 7);
        std::vector<int> slot(rows);
        std::iota(slot.begin(), slot.end(), 0);
        if (scatter_seed != 0) {
            std::mt19937 shuffle(scatter_seed);
            std::shuffle(slot.begin(), slot.end(), shuffle);
        }
        for (int r = 0; r < rows; ++r) {
            double* row = value_store_.data() + 1 +
                          static_cast<std::size_t>(slot[r]) * stride;
            int* flags = mask_store_.data() + 1 +
                         static_cast<std::size_t>(slot[r]) * stride;
            data_.push_back(row);
            mask_.push_back(flags);
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = static_cast<std::size_t>(r) * columns + c;
                row[c] = values[at];
                flags[c] = present.empty() ? 1 : present[at];
            }
        }
    }

    // rows x columns zeros, all present.
    RowPointerMatrix(int rows, int columns)
        : RowPointerMatrix(rows, columns,
                           std::vector<double>(static_cast<std::size_t>(rows) * columns, 0.0)) {}

    // A copy holds the same values and flags in storage of its own (rows in
    // one block, in order).
    RowPointerMatrix(const RowPointerMatrix& other)
        : RowPointerMatrix(other.rows_, other.columns_, other.values(),
                           other.mask_values()) {}
    RowPointerMatrix& operator=(const RowPointerMatrix& other) {
        RowPointerMatrix copy(other);
        *this = std::move(copy);
        return *this;
    }
    RowPointerMatrix(RowPointerMatrix&&) = default;
    RowPointerMatrix& operator=(RowPointerMatrix&&) = default;

    // Missing wherever `values` holds NaN; what is stored behind those
    // entries is `behind_missing`.
    static RowPointerMatrix with_gaps(int rows, int columns,
                                      std::vector<double> values,
                                      double behind_missing = kMissing,
                                      unsigned scatter_seed = 0) {
        std::vector<int> present(values.size(), 1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(values[i])) {
                present[i] = 0;
                values[i] = behind_missing;
            }
        }
        return RowPointerMatrix(rows, columns, values, present, scatter_seed);
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    double** data() { return data_.data(); }
    int** mask() { return mask_.data(); }
    const double* const* cdata() const { return data_.data(); }
    const int* const* cmask() const { return mask_.data(); }
    double& at(int r, int c) { return data_[r][c]; }
    int& present(int r, int c) { return mask_[r][c]; }

    RowPointerMatrix transposed() const {
        std::vector<double> values;
        std::vector<int> present;
        for (int c = 0; c < columns_; ++c) {
            for (int r = 0; r < rows_; ++r) {
                values.push_back(data_[r][c]);
                present.push_back(mask_[r][c]);
            }
        }
        return RowPointerMatrix(columns_, rows_, values, present);
    }

    // Row-major copies, for comparison (bit for bit with value_bits).
    std::vector<double> values() const {
        std::vector<double> v;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c) v.push_back(data_[r][c]);
        return v;
    }
    std::vector<std::uint64_t> value_bits() const {
        std::vector<std::uint64_t> bits;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c)
                bits.push_back(std::bit_cast<std::uint64_t>(data_[r][c]));
        return bits;
    }
    std::vector<int> mask_values() const {
        std::vector<int> flags;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c) flags.push_back(mask_[r][c]);
        return flags;
    }

private:
    int rows_;
    int columns_;
    std::vector<double> value_store_;
    std::vector<int> mask_store_;
    std::vector<double*> data_;
    std::vector<int*> mask_;
};

inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Random values in [-5, 5); with `tie_grid` > 0 rounded to multiples of it
// so that ties occur.
inline std::vector<double> random_values(std::mt19937& rng, std::size_t count,
                                         double tie_grid = 0.0) {
    std::uniform_real_distribution<double> uniform(-5.0, 5.0);
    std::vector<double> v(count);
    for (double& x : v) {
        x = uniform(rng);
        if (tie_grid > 0) x = std::round(x / tie_grid) * tie_grid;
    }
    return v;
}

// Each value replaced by kMissing with probability `share`.
inline void punch_gaps(std::mt19937& rng, std::vector<double>& values,
                       double share) {
    std::bernoulli_distribution gap(share);
    for (double& x : values)
        if (gap(rng)) x = kMissing;
}

}  // namespace lacuna_test
