#include "pca/principal_component_analysis.h"

#include <cmath>
#include <utility>

#include "runtime/scratch.h"
#include "numeric/order_statistics.h"
#include "pca/singular_value_decomposition.h"

namespace lacuna {
namespace {

// The decomposition's convergence tests presuppose finite values: with an
// infinity or a NaN they never hold (or hold meaninglessly).
bool all_finite(int rows, int columns, double** data) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (!std::isfinite(data[i][j])) return false;
        }
    }
    return true;
}

// order[0..count-1] = component indices by decreasing singular value;
// equal values come out in decreasing index order.
void order_by_decreasing_value(int count, const double* values, int* order) {
    sort_by_index(count, values, order);
    for (int j = 0; j < count / 2; ++j) std::swap(order[j], order[count - 1 - j]);
}

// new[r][j] = old[r][order[j]] for every row r (columns permuted).
void permute_columns(int row_count, int count, double** matrix,
                     const int* order, double* temporary) {
    for (int r = 0; r < row_count; ++r) {
        for (int j = 0; j < count; ++j) temporary[j] = matrix[r][order[j]];
        for (int j = 0; j < count; ++j) matrix[r][j] = temporary[j];
    }
}

// new[j][c] = old[order[j]][c] for every column c (rows permuted).
void permute_rows(int column_count, int count, double** matrix,
                  const int* order, double* temporary) {
    for (int c = 0; c < column_count; ++c) {
        for (int j = 0; j < count; ++j) temporary[j] = matrix[order[j]][c];
        for (int j = 0; j < count; ++j) matrix[j][c] = temporary[j];
    }
}

void permute_values(int count, double* values, const int* order,
                    double* temporary) {
    for (int j = 0; j < count; ++j) temporary[j] = values[order[j]];
    for (int j = 0; j < count; ++j) values[j] = temporary[j];
}

// Column k of matrix (row_count rows) times values[k], for k < count.
void scale_columns(int row_count, int count, double** matrix,
                   const double* values) {
    for (int r = 0; r < row_count; ++r) {
        for (int k = 0; k < count; ++k) matrix[r][k] *= values[k];
    }
}

}  // namespace

int principal_component_analysis(int rows, int columns, double** data,
                                 double** square_matrix,
                                 double* singular_values) {
    if (!all_finite(rows, columns, data)) return 1;

    Scratch<int> order = Scratch<int>::allocate_int(columns);
    Scratch<double> temporary = Scratch<double>::allocate_int(columns);
    if (!order.ok() || !temporary.ok()) return -1;

    const int status = singular_value_decomposition(rows, columns, data,
                                                    singular_values,
                                                    square_matrix);
    if (status != 0) return status;
    // Values beyond about 1e154 overflow the sums of squares inside the
    // decomposition; its factors then come back non-finite.  That is no
    // success: report it as a decomposition that could not converge.
    const int rank = rows < columns ? rows : columns;
    if (!all_finite(1, rank, &singular_values) ||
        !all_finite(rows, columns, data) ||
        !all_finite(rank, rank, square_matrix)) {
        return 1;
    }

    if (rows >= columns) {
        // Left vectors are the columns of data, right ones the rows of
        // square_matrix.  Scale before reordering so that every
        // coordinate column keeps its own singular value.
        const int count = columns;
        scale_columns(rows, count, data, singular_values);
        order_by_decreasing_value(count, singular_values, order.get());
        permute_columns(rows, count, data, order.get(), temporary.get());
        permute_rows(count, count, square_matrix, order.get(), temporary.get());
        permute_values(count, singular_values, order.get(), temporary.get());
    } else {
        // Left vectors are the columns of square_matrix, right ones the
        // rows of data.
        const int count = rows;
        scale_columns(count, count, square_matrix, singular_values);
        order_by_decreasing_value(count, singular_values, order.get());
        permute_rows(columns, count, data, order.get(), temporary.get());
        permute_columns(count, count, square_matrix, order.get(),
                        temporary.get());
        permute_values(count, singular_values, order.get(), temporary.get());
    }
    return 0;
}

}  // namespace lacuna
