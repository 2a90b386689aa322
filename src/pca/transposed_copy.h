// A copy of a matrix held through row pointers with its columns as storage
// rows, so that work down the columns runs along the copy's rows instead,
// or with its rows laid out anew, so that they sit well in the caches.
// Copying moves values, never changes their bits.
#pragma once

#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "pca/row_kernels.h"

namespace lacuna {

class TransposedCopy {
public:
    // Copies the m x n matrix `rows`; without room for the copy it stays
    // inactive and the caller works on the matrix itself.
    void take_from(double* const* rows, std::size_t m, std::size_t n, ThreadTeam& team,
                   const RowKernels& kernels);
    // Copies the m x n matrix `rows` as it is, row for row (storage row j
    // holds row j, n positions), so that its rows start on cache lines an
    // odd number of lines apart; put_back writes the rows back.
    void take_rows_from(double* const* rows, std::size_t m, std::size_t n, ThreadTeam& team);
    bool active() const { return active_; }

    // Storage row j holds column j of the matrix (m positions).
    double** rows() const { return row_pointers_.get(); }

    // Writes the columns back into `rows` and becomes inactive.
    void put_back(double* const* rows, ThreadTeam& team, const RowKernels& kernels);

private:
    Scratch<double> storage_;
    Scratch<double*> row_pointers_;
    bool allocate(std::size_t length, std::size_t count);

    std::size_t m_ = 0;
    std::size_t n_ = 0;
    bool active_ = false;
    bool transposed_ = true;
};

}  // namespace lacuna
