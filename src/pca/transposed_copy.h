// A copy of a matrix held through row pointers with its columns as storage
// rows, so that work down the columns runs along the copy's rows instead.
// Copying moves values, never changes their bits.
#pragma once

#include <cstddef>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"

namespace lacuna {

class TransposedCopy {
public:
    // Copies the m x n matrix `rows`; without room for the copy it stays
    // inactive and the caller works on the matrix itself.
    void take_from(double* const* rows, std::size_t m, std::size_t n, ThreadTeam& team);
    bool active() const { return active_; }

    // Storage row j holds column j of the matrix (m positions).
    double** rows() const { return row_pointers_.get(); }

    // Writes the columns back into `rows` and becomes inactive.
    void put_back(double* const* rows, ThreadTeam& team);

private:
    Scratch<double> storage_;
    Scratch<double*> row_pointers_;
    std::size_t m_ = 0;
    std::size_t n_ = 0;
    bool active_ = false;
};

}  // namespace lacuna
