// Principal components of a complete matrix through its singular value
// decomposition: coordinates, unit components and singular values, the
// largest component first.
#pragma once

namespace lacuna {

// K = min(rows, columns).
//  rows >= columns: data -> coordinates (data[i][k] of row i on component
//                   k), square_matrix -> components (row k, unit length).
//  rows <  columns: data -> components (row k), square_matrix ->
//                   coordinates (square_matrix[i][k]).
// singular_values: K values, non-increasing.  No centring is done.
// Returns 0 on success; 1 with nothing written when a value is not finite
// (the decomposition could not converge on it); -1 with nothing written
// when scratch memory ran out; k >= 1 when the decomposition did not
// converge (outputs unfinished, unscaled and unordered).
int principal_component_analysis(int rows, int columns, double** data,
                                 double** square_matrix,
                                 double* singular_values);

}  // namespace lacuna
