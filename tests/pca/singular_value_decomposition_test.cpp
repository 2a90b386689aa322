/*
 * Checks singular_value_decomposition directly, below the sorting done for principal components:
 * here the values come back in no promised order. The call works in place, and the factor that
 * lands in the matrix depends on its orientation, so decompose() runs it on a copy and rearranges
 * the outputs into left and right factors with one meaning. The property tests use that form. The
 * small cases call the function themselves, to pin the raw layout, signs and positions.
 */
#include "pca/singular_value_decomposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "dense_matrix.h"

namespace {

using lacuna::singular_value_decomposition;
using lacuna_test::DenseMatrix;
using lacuna_test::Shape;

// One decomposition in a form that does not depend on orientation; K is the smaller of rows and
// columns.
struct Decomposition {
    int status;
    DenseMatrix left;        // rows x K, orthonormal columns
    std::vector<double> w;   // K values
    DenseMatrix right;       // columns x K, orthonormal columns
};

// Runs the decomposition on a copy of a and returns the factors with
// A = left * diag(w) * right^T whatever the orientation.
Decomposition decompose(const DenseMatrix& a) {
    const int k = std::min(a.rows(), a.columns());
    DenseMatrix matrix(a);
    DenseMatrix square(k, k, 7.0);
    std::vector<double> w(k, 7.0);
    const int status = singular_value_decomposition(
        a.rows(), a.columns(), matrix.pointers(), w.data(), square.pointers());
    // A tall input leaves the left factor in matrix and the right factor transposed in square: for
    // 4 x 3, a 4 x 3 left and a 3 x 3 to turn round. A wide input leaves the left factor in square
    // as it is and the right one transposed in matrix: 3 x 4 becomes 4 x 3.
    if (a.rows() >= a.columns()) return {status, matrix, w, square.transposed()};
    return {status, square, w, matrix.transposed()};
}

class DecompositionOfShape : public ::testing::TestWithParam<Shape> {};

TEST_P(DecompositionOfShape, FactorsAreOrthonormalAndReconstructTheInput) {
    std::mt19937_64 engine(12345);
    for (int trial = 0; trial < 5; ++trial) {
        const DenseMatrix a = lacuna_test::make_matrix(GetParam(), engine);
        const Decomposition d = decompose(a);
        ASSERT_EQ(d.status, 0);

        const DenseMatrix rebuilt =
            multiply(scale_columns(d.left, d.w), d.right.transposed());
        const double size = std::max(a.max_abs(), 1.0);
        // The bound follows the largest entry, with 1.0 as the floor so that a zero matrix still
        // has a usable tolerance.
        EXPECT_LE(max_abs_difference(rebuilt, a), 1e-12 * size);
        EXPECT_LE(column_orthonormality_error(d.left), 1e-12);
        EXPECT_LE(column_orthonormality_error(d.right), 1e-12);
        // The sign needs its own check, because the comparison below works on squares and would
        // accept a negative value.
        for (double value : d.w) EXPECT_GE(value, 0.0);

        std::vector<double> squares;
        for (double value : d.w) squares.push_back(value * value);
        // The values may stand in any order, so they are sorted downwards to line up with the
        // reference squares.
        std::sort(squares.begin(), squares.end(), std::greater<double>());
        const std::vector<double> expected = lacuna_test::squared_singular_values(a);
        // Stops the test before the loop below could index past the end of a shorter list.
        ASSERT_EQ(squares.size(), expected.size());
        const double largest = std::max(expected.front(), 1.0);
        for (std::size_t i = 0; i < squares.size(); ++i) {
            EXPECT_NEAR(squares[i], expected[i], 1e-10 * largest) << "value " << i;
        }
    }
}

// Runs the test once per shape and uses the shape's name as the suffix, which must therefore be
// unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Shapes, DecompositionOfShape,
                         ::testing::ValuesIn(lacuna_test::test_shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// A constant matrix has rank 1: the reduction leaves residues that shrink
// by about 1e-31 per step down into the subnormal range, where dividing by
// them in the accumulations overflowed and filled the factors with NaN.
TEST(SingularValueDecomposition, ConstantMatricesGiveFiniteFactors) {
    struct Case {
        int rows, columns;
        double value;
    };
    // Each size appears in both orientations, so both the tall and the wide storage layouts meet
    // the rank-1 case.
    for (const Case& c : {Case{35, 16, 1.0}, Case{16, 35, 1.0}, Case{29, 27, 2.5},
                          Case{27, 29, 2.5}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        const DenseMatrix a(c.rows, c.columns, c.value);
        const Decomposition d = decompose(a);
        ASSERT_EQ(d.status, 0);
        const DenseMatrix rebuilt =
            multiply(scale_columns(d.left, d.w), d.right.transposed());
        EXPECT_LE(max_abs_difference(rebuilt, a), 1e-12 * c.value);
        EXPECT_LE(column_orthonormality_error(d.left), 1e-12);
        EXPECT_LE(column_orthonormality_error(d.right), 1e-12);
        // The largest value may be at any index, so it is searched for. It equals the root of the
        // sum of squares, the only nonzero value of a rank-1 matrix: for 35 x 16 ones that is
        // sqrt(560), about 23.66.
        const double largest = *std::max_element(d.w.begin(), d.w.end());
        EXPECT_NEAR(largest, c.value * std::sqrt(1.0 * c.rows * c.columns), 1e-12);
    }
}

// Both vectors come out as -1, and (-1) * 2.5 * (-1) gives back 2.5. The comparisons are exact, so
// a change of sign convention or a rounding error shows here.
TEST(SingularValueDecomposition, OneByOneFlipsBothVectors) {
    DenseMatrix matrix = DenseMatrix::from_rows({{2.5}});
    DenseMatrix square(1, 1);
    double w = 0.0;
    ASSERT_EQ(singular_value_decomposition(1, 1, matrix.pointers(), &w,
                                           square.pointers()),
              0);
    EXPECT_EQ(w, 2.5);
    EXPECT_EQ(matrix(0, 0), -1.0);
    EXPECT_EQ(square(0, 0), -1.0);
}

TEST(SingularValueDecomposition, ZeroMatrixGivesIdentityFactorsInBothViews) {
    // Tall: the left factor is the first columns of the identity, the
    // right factor the identity.
    DenseMatrix tall(4, 3);
    // Filled with 7.0 so that the zeros off the diagonal must have been written by the call.
    DenseMatrix square(3, 3, 7.0);
    std::vector<double> w(3, 7.0);
    ASSERT_EQ(singular_value_decomposition(4, 3, tall.pointers(), w.data(),
                                           square.pointers()),
              0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(tall(i, j), i == j ? 1.0 : 0.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w[i], 0.0);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(square(i, j), i == j ? 1.0 : 0.0);
    }
    // Wide: the same, read crosswise.
    DenseMatrix wide(3, 4);
    DenseMatrix wide_square(3, 3, 7.0);
    ASSERT_EQ(singular_value_decomposition(3, 4, wide.pointers(), w.data(),
                                           wide_square.pointers()),
              0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(wide(i, j), i == j ? 1.0 : 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(wide_square(i, j), i == j ? 1.0 : 0.0);
}

// The values stay at 1, 5, 2, in the order of the diagonal, with -5 turned into its magnitude. Any
// caller that needs them in descending order has to sort them, moving the vectors along.
TEST(SingularValueDecomposition, DiagonalValuesStayInTheirOwnPositions) {
    DenseMatrix matrix =
        DenseMatrix::from_rows({{1.0, 0.0, 0.0}, {0.0, -5.0, 0.0}, {0.0, 0.0, 2.0}});
    DenseMatrix square(3, 3);
    std::vector<double> w(3);
    ASSERT_EQ(singular_value_decomposition(3, 3, matrix.pointers(), w.data(),
                                           square.pointers()),
              0);
    EXPECT_NEAR(w[0], 1.0, 1e-15);
    EXPECT_NEAR(w[1], 5.0, 1e-15);
    EXPECT_NEAR(w[2], 2.0, 1e-15);
}

// With no rows or no columns there are no values and no square factor, so the null pointer must
// not be followed and the sentinel must survive.
TEST(SingularValueDecomposition, EmptyMatrixWritesNothing) {
    DenseMatrix no_rows(0, 3);
    DenseMatrix no_columns(3, 0);
    double sentinel = 7.0;
    EXPECT_EQ(singular_value_decomposition(0, 3, no_rows.pointers(), &sentinel,
                                           nullptr),
              0);
    EXPECT_EQ(singular_value_decomposition(3, 0, no_columns.pointers(), &sentinel,
                                           nullptr),
              0);
    EXPECT_EQ(sentinel, 7.0);
}

}  // namespace
