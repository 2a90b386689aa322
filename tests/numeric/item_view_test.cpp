#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numeric/item_view.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

// Every row the view hands out is the row its pointer names, whether the
// rows lie in one block, evenly spaced with junk between them, or apart in
// any order.
TEST(ItemView, EvenRowsAreTheRowsThePointersName) {
    const int rows = 7, columns = 3;
    std::vector<double> values(static_cast<std::size_t>(rows) * columns);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    const RowPointerMatrix block(rows, columns, values);
    const RowPointerMatrix scattered(rows, columns, values, {}, 5);
    // Evenly spaced, five doubles apart.
    std::vector<double> spaced(static_cast<std::size_t>(rows) * 5, -1.0);
    std::vector<const double*> spaced_rows;
    for (int r = 0; r < rows; ++r) spaced_rows.push_back(spaced.data() + 5 * r);
    std::vector<int> flags(static_cast<std::size_t>(rows) * columns, 1);
    std::vector<const int*> flag_rows;
    for (int r = 0; r < rows; ++r) flag_rows.push_back(flags.data() + columns * r);

    for (const double* const* data : {block.cdata(), scattered.cdata(),
                                      static_cast<const double* const*>(spaced_rows.data())}) {
        const lacuna::ItemView view =
            lacuna::ItemView(rows, columns, data, flag_rows.data(), 0).with_even_rows();
        for (int r = 0; r < rows; ++r) EXPECT_EQ(view.row(r), data[r]) << r;
    }
    // One row, and rows that all alias one another, keep their pointers.
    const double* same[3] = {values.data(), values.data(), values.data()};
    const lacuna::ItemView aliased =
        lacuna::ItemView(3, columns, same, flag_rows.data(), 0).with_even_rows();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(aliased.row(r), values.data());
}

}  // namespace
