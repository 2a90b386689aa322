// The decomposition's working view of the caller's storage.
//
// The algorithm is written for a matrix B of m >= n rows with right factor
// V (n x n).  A tall matrix is B itself, with V kept transposed; a wide one
// is decomposed through its transpose, so B and V are read crosswise.
#pragma once

namespace lacuna {

// rows >= columns: B[i][j] = matrix[i][j]; V[i][j] = square[j][i], so a
// column of V is a storage row.
struct DirectView {
    double** matrix;
    double** square;
    double& b(int i, int j) const { return matrix[i][j]; }
    double& v(int i, int j) const { return square[j][i]; }
};

// rows < columns: B[i][j] = matrix[j][i], so a column of B is a storage
// row; V[i][j] = square[i][j].
struct CrosswiseView {
    double** matrix;
    double** square;
    double& b(int i, int j) const { return matrix[j][i]; }
    double& v(int i, int j) const { return square[i][j]; }
};

}  // namespace lacuna
