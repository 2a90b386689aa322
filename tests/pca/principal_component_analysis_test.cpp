/*
 * Runs CLibPca over random and hand-worked matrices and checks what it writes back. The call
 * overwrites its input matrix and fills a K x K square and K values, K being the smaller
 * dimension, so analyse() hands it a copy and returns everything it left. Which output holds the
 * coordinates and which the components depends on whether the matrix is tall or wide. The
 * shape-driven test checks properties that hold for any input, while the small cases pin signs,
 * order and exact entries. The last tests cover buffers that must stay untouched and failures that
 * must be reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "dense_matrix.h"
#include "lacuna.h"

namespace {

using lacuna_test::DenseMatrix;
using lacuna_test::Shape;

// What one call left behind: data is the overwritten copy of the input, square is K x K and values
// has K entries.
struct Analysis {
    int status;
    DenseMatrix data;
    DenseMatrix square;
    std::vector<double> values;
};

Analysis analyse(const DenseMatrix& a) {
    const int k = std::min(a.rows(), a.columns());
    // The 7.0 fill makes an entry the call never wrote stand out in the later comparisons, where a
    // zero might pass for a result.
    Analysis result{0, DenseMatrix(a), DenseMatrix(k, k, 7.0),
                    std::vector<double>(k, 7.0)};
    result.status = CLibPca(a.rows(), a.columns(), result.data.pointers(),
                            result.square.pointers(), result.values.data());
    return result;
}

// Compares entry by entry with an absolute tolerance. Only the row count is checked first, so each
// expected row must hold as many entries as actual has columns. A failed ASSERT leaves this helper
// only; the calling test carries on.
void expect_matrix_near(const DenseMatrix& actual,
                        const std::vector<std::vector<double>>& expected) {
    ASSERT_EQ(actual.rows(), static_cast<int>(expected.size()));
    for (int i = 0; i < actual.rows(); ++i)
        for (int j = 0; j < actual.columns(); ++j)
            EXPECT_NEAR(actual(i, j), expected[i][j], 1e-14) << i << "," << j;
}

class AnalysisOfShape : public ::testing::TestWithParam<Shape> {};

TEST_P(AnalysisOfShape, CoordinatesTimesComponentsGiveTheInput) {
    std::mt19937_64 engine(987);
    for (int trial = 0; trial < 5; ++trial) {
        const DenseMatrix a = lacuna_test::make_matrix(GetParam(), engine);
        const Analysis r = analyse(a);
        ASSERT_EQ(r.status, 0);

        // A 5 x 3 input leaves 5 x 3 coordinates in data and 3 x 3 components in square. A 2 x 5
        // input swaps the roles: 2 x 2 coordinates in square and 2 x 5 components in data. Either
        // way the product has the shape of the input. Equal dimensions count as tall.
        const bool tall = a.rows() >= a.columns();
        const DenseMatrix& coordinates = tall ? r.data : r.square;
        const DenseMatrix components = tall ? r.square : r.data;  // rows

        // The error bound grows with the largest entry; the floor of 1.0 keeps it from shrinking
        // to nothing for a zero or tiny matrix.
        const double size = std::max(a.max_abs(), 1.0);
        EXPECT_LE(max_abs_difference(multiply(coordinates, components), a),
                  1e-12 * size);
        // Components are rows but the helper measures columns, hence the transpose.
        EXPECT_LE(column_orthonormality_error(components.transposed()), 1e-12);

        // Coordinates on component k: the k-th left vector times value k.
        std::vector<double> inverse;
        // A zero value has no reciprocal, so its column is scaled to zero and the norm check below
        // passes over it.
        for (double v : r.values) inverse.push_back(v > 0.0 ? 1.0 / v : 0.0);
        const DenseMatrix left = scale_columns(coordinates, inverse);
        for (int k = 0; k < static_cast<int>(r.values.size()); ++k) {
            double norm = 0.0;
            for (int i = 0; i < left.rows(); ++i) norm += left(i, k) * left(i, k);
            // Dividing by a negligible value would only magnify rounding noise, so unit length is
            // asked only of columns whose value stands clear of it.
            if (r.values[k] > 1e-12 * size) EXPECT_NEAR(norm, 1.0, 1e-12);
        }

        for (std::size_t k = 0; k < r.values.size(); ++k) {
            EXPECT_GE(r.values[k], 0.0);
            if (k > 0) EXPECT_LE(r.values[k], r.values[k - 1]);
        }
        // The reference gives squares, so the values are squared before comparing. The comparison
        // goes index by index and therefore relies on both lists running from largest to smallest.
        const std::vector<double> expected = lacuna_test::squared_singular_values(a);
        const double largest = std::max(expected.front(), 1.0);
        for (std::size_t k = 0; k < r.values.size(); ++k)
            EXPECT_NEAR(r.values[k] * r.values[k], expected[k], 1e-10 * largest);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AnalysisOfShape,
                         ::testing::ValuesIn(lacuna_test::test_shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// The length of (1, 2, 2) is sqrt(1 + 4 + 4) = 3. Being wide, the input is replaced by the unit
// component, and square holds the coordinate -3; the two minus signs cancel in the product.
TEST(PrincipalComponentAnalysis, OneRow) {
    const Analysis r = analyse(DenseMatrix::from_rows({{1.0, 2.0, 2.0}}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.values[0], 3.0, 1e-14);
    expect_matrix_near(r.data, {{-1.0 / 3, -2.0 / 3, -2.0 / 3}});
    expect_matrix_near(r.square, {{-3.0}});
}

// Subtracting the mean 5/3 would leave (-2/3, 1/3, 1/3) and a value near 0.816. The expected 3 is
// the length of the column as given.
TEST(PrincipalComponentAnalysis, OneColumnIsNotCentred) {
    const Analysis r = analyse(DenseMatrix::from_rows({{1.0}, {2.0}, {2.0}}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.values[0], 3.0, 1e-14);
    expect_matrix_near(r.data, {{-1.0}, {-2.0}, {-2.0}});
    expect_matrix_near(r.square, {{-1.0}});
}

// The larger value comes first, so the columns of data and the rows of square are swapped along
// with the values: -3 times (-1, 0) restores the first row (3, 0).
TEST(PrincipalComponentAnalysis, DiagonalTwoByTwo) {
    const Analysis r = analyse(DenseMatrix::from_rows({{3.0, 0.0}, {0.0, 4.0}}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.values[0], 4.0, 1e-14);
    EXPECT_NEAR(r.values[1], 3.0, 1e-14);
    expect_matrix_near(r.data, {{0.0, -3.0}, {-4.0, 0.0}});
    expect_matrix_near(r.square, {{0.0, -1.0}, {-1.0, 0.0}});
}

// The value for -5 is its magnitude 5; the sign stays in the coordinate -5, whose component is +1.
TEST(PrincipalComponentAnalysis, DiagonalWithMixedSigns) {
    const Analysis r = analyse(DenseMatrix::from_rows(
        {{1.0, 0.0, 0.0}, {0.0, -5.0, 0.0}, {0.0, 0.0, 2.0}}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.values[0], 5.0, 1e-14);
    EXPECT_NEAR(r.values[1], 2.0, 1e-14);
    EXPECT_NEAR(r.values[2], 1.0, 1e-14);
    // Coordinate columns (0,-5,0), (0,0,-2), (-1,0,0).
    expect_matrix_near(r.data, {{0.0, 0.0, -1.0}, {-5.0, 0.0, 0.0}, {0.0, -2.0, 0.0}});
    expect_matrix_near(r.square, {{0.0, 1.0, 0.0}, {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}});
}

TEST(PrincipalComponentAnalysis, EqualValuesPutTheHigherIndexFirst) {
    // The decomposition leaves component i of diag(2, 2, 2) at index i.
    const Analysis r = analyse(DenseMatrix::from_rows(
        {{2.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 2.0}}));
    ASSERT_EQ(r.status, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.values[k], 2.0, 1e-14);
        // Component 0 must lie along index 2 and component 2 along index 0. Its sign is left open,
        // hence fabs.
        EXPECT_NEAR(std::fabs(r.square(k, 2 - k)), 1.0, 1e-14) << "component " << k;
    }
}

TEST(PrincipalComponentAnalysis, WideMatrixWritesOnlyRowsValues) {
    std::mt19937_64 engine(5);
    const DenseMatrix a = DenseMatrix::random(2, 5, engine);
    DenseMatrix data(a);
    DenseMatrix square(2, 2);
    // Five slots for a result of two: entries 2 to 4 must keep their 7.0.
    std::vector<double> values(5, 7.0);
    ASSERT_EQ(CLibPca(2, 5, data.pointers(), square.pointers(), values.data()), 0);
    EXPECT_EQ(values[2], 7.0);
    EXPECT_EQ(values[3], 7.0);
    EXPECT_EQ(values[4], 7.0);
}

// With K = 0 there is nothing to store, so a null square must be accepted and the values pointer
// left unwritten.
TEST(PrincipalComponentAnalysis, EmptyMatrixWritesNothing) {
    DenseMatrix no_rows(0, 3);
    DenseMatrix no_columns(3, 0);
    double sentinel = 7.0;
    EXPECT_EQ(CLibPca(0, 3, no_rows.pointers(), nullptr, &sentinel), 0);
    EXPECT_EQ(CLibPca(3, 0, no_columns.pointers(), nullptr, &sentinel), 0);
    EXPECT_EQ(sentinel, 7.0);
}

TEST(PrincipalComponentAnalysis, ValueThatIsNotFiniteReturnsOneAndWritesNothing) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    const std::vector<std::pair<int, int>> shapes = {{4, 3}, {3, 4}};
    for (double value : bad) {
        for (auto [rows, columns] : shapes) {
            std::mt19937_64 engine(3);
            DenseMatrix data = DenseMatrix::random(rows, columns, engine);
            // The bad entry sits in the very last position, so a scan that stops short of the full
            // matrix would miss it.
            data(rows - 1, columns - 1) = value;
            DenseMatrix before(data);
            const int k = std::min(rows, columns);
            DenseMatrix square(k, k, 7.0);
            std::vector<double> values(k, 7.0);
            EXPECT_EQ(CLibPca(rows, columns, data.pointers(), square.pointers(),
                              values.data()),
                      1);
            // NaN never compares equal: compare the bit patterns instead.
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j)
                    EXPECT_EQ(std::memcmp(&data(i, j), &before(i, j), sizeof(double)), 0);
            EXPECT_EQ(square, DenseMatrix(k, k, 7.0));
            EXPECT_EQ(values, std::vector<double>(k, 7.0));
        }
    }
}

}  // namespace

TEST(PrincipalComponentAnalysis, OverflowInsideTheDecompositionIsNoSuccess) {
    // Finite but huge: every odd column holds 1e155, the others 0.  The sums
    // of squares overflow inside the decomposition, which then runs to the
    // end with non-finite factors; that must not be reported as success.
    const std::vector<std::pair<int, int>> shapes = {{2, 2}, {3, 2}, {4, 3}, {2, 3}};
    for (auto [rows, columns] : shapes) {
        DenseMatrix data(rows, columns);
        // 1e155 squared is 1e310, beyond the largest double of about 1.8e308.
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) data(i, j) = j % 2 == 1 ? 1e155 : 0.0;
        const int k = std::min(rows, columns);
        DenseMatrix square(k, k, 7.0);
        std::vector<double> values(k, 7.0);
        const int status =
            CLibPca(rows, columns, data.pointers(), square.pointers(), values.data());
        bool finite = true;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) finite = finite && std::isfinite(data(i, j));
        for (int i = 0; i < k; ++i) {
            finite = finite && std::isfinite(values[i]);
            for (int j = 0; j < k; ++j) finite = finite && std::isfinite(square(i, j));
        }
        // Either outcome is accepted: a positive status, whatever the outputs hold, or status 0
        // with every entry of all three outputs finite.
        EXPECT_TRUE(status >= 1 || (status == 0 && finite)) << rows << "x" << columns;
    }
}
