/*
 * Runs CLibDistancematrix on small host matrices and checks two things: the value it returns and
 * what it leaves in the caller's data. The first test walks a table of shapes and transpose codes,
 * expecting 1 when there are at least two items to compare and 0 otherwise. The second applies
 * lacuna::adjust_data to a twin matrix and requires the export to leave the same bits and mask in
 * its own. Both tests build fresh matrices for each case, because the export may rewrite the one
 * it is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/adjust.h"
#include "lacuna.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

struct ExportCase {
    int rows, columns, transpose;
    char metric;
    int expected;
};

TEST(CLibDistancematrix, BuildsForTwoOrMoreItems) {
    // A nonzero transpose, 2 and 5 as well as 1, makes the columns the items: 3x1 with transpose 2
    // has one item and gives 0, while 1x4 with transpose 5 has four and gives 1.
    const ExportCase cases[] = {
        {1, 3, 0, 'e', 0}, {0, 3, 0, 'e', 0}, {3, 1, 1, 'c', 0},
        {3, 1, 2, 's', 0}, {2, 3, 0, 'k', 1}, {3, 2, 1, 'u', 1},
        {3, 2, 2, 'Z', 1}, {1, 4, 5, 'b', 1}, {4, 4, 0, 'x', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) +
                     " transpose " + std::to_string(c.transpose));
        std::vector<double> values(static_cast<std::size_t>(c.rows) * c.columns);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 + i * i;
        RowPointerMatrix m(c.rows, c.columns, values);
        std::vector<double> weights(4, 1.0);
        AdjustOptions none{0, 0, 0, 0};
        EXPECT_EQ(CLibDistancematrix(c.rows, c.columns, m.data(), m.mask(),
                                     weights.data(), c.metric, c.transpose,
                                     &none, &none),
                  c.expected);
    }
}

// The adjustment comes first, with the stored dimensions whatever transpose
// says, and stays even when no matrix could be built.
TEST(CLibDistancematrix, AdjustsTheStoredMatrixFirst) {
    const std::vector<double> values = {2, 8, 32, 4, 4, 0.5};
    const AdjustOptions row_adjust{1, 1, 0, 0};
    const AdjustOptions column_adjust{0, 0, 0, 1};
    for (int transpose : {0, 1}) {
        for (int rows : {1, 2}) {
            SCOPED_TRACE("transpose " + std::to_string(transpose) + " rows " +
                         std::to_string(rows));
            const int columns = 3;
            RowPointerMatrix host(rows, columns, values);
            RowPointerMatrix expected(rows, columns, values);
            lacuna::adjust_data(expected.data(), expected.mask(), rows, columns,
                                &row_adjust, &column_adjust);
            const double weights[] = {1, 1, 1};
            AdjustOptions r = row_adjust, c = column_adjust;
            // With one row, transpose 0 leaves a single item and the result is 0, yet the bit
            // comparisons below must still hold.
            const int items = transpose ? columns : rows;
            EXPECT_EQ(CLibDistancematrix(rows, columns, host.data(), host.mask(),
                                         const_cast<double*>(weights), 'c',
                                         transpose, &r, &c),
                      items >= 2 ? 1 : 0);
            EXPECT_EQ(host.value_bits(), expected.value_bits());
            EXPECT_EQ(host.mask_values(), expected.mask_values());
            // Without this check the test would also pass if adjust_data changed nothing.
            EXPECT_NE(host.value_bits(), RowPointerMatrix(rows, columns, values)
                                             .value_bits());
        }
    }
}

}  // namespace
