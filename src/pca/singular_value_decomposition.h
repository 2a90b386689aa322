// Golub-Reinsch singular value decomposition of a complete matrix, in place.
#pragma once

#include <cstddef>

#include "pca/row_kernels.h"
#include "pca/part_limits.h"

namespace lacuna {

// Factors the rows x columns matrix A (row pointers) in place.
// K = min(rows, columns); singular_values gets K values (not sorted) and
// square_matrix (K row pointers to K doubles) is fully written.
//  rows >= columns: matrix -> left vectors (column k is the k-th),
//                   square_matrix -> right vectors (row k is the k-th);
//                   A = matrix * diag(w) * square_matrix.
//  rows <  columns: matrix -> right vectors (row k is the k-th),
//                   square_matrix -> left vectors (column k is the k-th);
//                   A = square_matrix * diag(w) * matrix.
// Returns 0 on success; -1 when the work array could not be allocated
// (nothing read or written); k >= 1, the lowest index whose value did not
// converge within 30 sweeps (outputs hold the unfinished factorisation).
// The input must be finite.  A column or row whose entries, at the point
// of reduction, have a mean magnitude below the smallest normal double is
// taken as zero (no Householder step), so that residues of rank-deficient
// matrices never reach the accumulations' divisions.
int singular_value_decomposition(int rows, int columns, double** matrix,
                                 double* singular_values,
                                 double** square_matrix);

// How the bulk steps are taken.  Every route gives the same bits; the
// plain one walks the stated loops element by element and needs no memory
// beyond the work array, the streamed one runs along the caller's rows
// (and falls back to the plain steps when its scratch cannot be had).
struct DecompositionRoute {
    bool streamed;
    RowKernelSet kernels;     // for the streamed steps
    std::size_t threads = 1;  // for the streamed steps
    // How small a thread's part may be (tests lower the limits to split
    // small matrices).
    PartLimits part_limits{};
    // Whether a tall matrix is decomposed through a copy of its columns
    // laid out as rows, read crosswise like a wide one (when the copy
    // cannot be had, it is decomposed in place).
    bool columns_as_rows = true;
    // Whether a wide matrix whose rows lie evenly a multiple of four cache
    // lines apart (a power-of-two width, say) is decomposed through a copy
    // with its rows laid out anew (when the copy cannot be had, in place).
    bool relay_crowded_rows = true;
};

// Streamed, with the widest kernels the processor runs, on the host's
// number of threads.
DecompositionRoute default_decomposition_route();

int singular_value_decomposition(int rows, int columns, double** matrix,
                                 double* singular_values, double** square_matrix,
                                 const DecompositionRoute& route);

}  // namespace lacuna
