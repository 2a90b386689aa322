// An item's distances to every map cell at once (the panels, and for an
// item with gaps its present features against them) against the one-pair
// measure cell by cell, bit for bit, on random masks and on every lane set.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "som/cell_distance.h"
#include "som/cell_grid.h"
#include "support/lane_sets.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

// Checks that the distances `to_every_cell` returns for an item equal, bit for bit, what the same
// CellDistance gives when asked for one cell at a time. For each shape, random values, gaps,
// weights and cells are drawn twice, once ordinary and once with extreme values mixed in. Both
// layouts and seven metrics then run under every lane set, one CellDistance object serving all the
// sets.
struct Shape {
    int rows, columns, grid_x, grid_y;
    double missing;
};

TEST(CellDistance, EveryCellAtOnceHasTheBitsOfEachCellAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {0.0, -0.0, 1e300, -1e-300, inf, -inf,
                          std::numeric_limits<double>::quiet_NaN()};
    // Cell counts below, at and past whole panels and blocks of them;
    // shares of missing values from none to nearly all.
    const Shape shapes[] = {{9, 7, 1, 1, 0.2},   {23, 5, 3, 5, 0.05}, {17, 20, 4, 4, 0.2},
                            {30, 13, 5, 7, 0.5}, {12, 3, 8, 8, 0.9},  {40, 2, 2, 9, 0.3},
                            {25, 11, 6, 3, 0.0}};
    // The fixed seed repeats the same data from run to run; adding or moving a draw changes all
    // the data after it.
    std::mt19937 rng(1618);
    std::uniform_real_distribution<double> uniform(-3.0, 3.0);
    for (const Shape& s : shapes) {
        for (const bool special : {false, true}) {
            std::bernoulli_distribution gap(s.missing), unusual(special ? 0.05 : 0.0);
            std::vector<double> values;
            std::vector<int> present;
            for (int i = 0; i < s.rows * s.columns; ++i) {
                // A value is drawn even where the mask then says missing, so a gap can hide an
                // infinity or NaN that must not reach the result.
                values.push_back(unusual(rng) ? odd[rng() % 7] : uniform(rng));
                present.push_back(gap(rng) ? 0 : 1);
            }
            const RowPointerMatrix m(s.rows, s.columns, values, present);
            for (const int transpose : {0, 1}) {
                const lacuna::ItemView items(s.rows, s.columns, m.cdata(), m.cmask(), transpose);
                const int n = items.feature_count();
                std::vector<double> weights(n), cells(static_cast<std::size_t>(s.grid_x) *
                                                      s.grid_y * n);
                // About one weight in five is exactly zero; the others run from 0.1 to 0.1 + 999 /
                // 777, about 1.39.
                for (double& w : weights) w = rng() % 5 == 0 ? 0.0 : 0.1 + (rng() % 1000) / 777.0;
                // The modulus 6 leaves out the last entry of `odd`, the NaN, so cells get
                // infinities and signed zeros but never a NaN, unlike the items.
                for (double& c : cells) c = unusual(rng) ? odd[rng() % 6] : uniform(rng);
                lacuna::CellGrid grid;
                ASSERT_TRUE(grid.allocate(s.grid_x, s.grid_y, n));
                grid.copy_from(cells.data());
                for (const char metric : {'e', 'b', 'c', 'u', 'E', 'q', 'B'}) {
                    SCOPED_TRACE(testing::Message()
                                 << s.rows << "x" << s.columns << " grid " << s.grid_x << "x"
                                 << s.grid_y << " special " << special << " transpose "
                                 << transpose << " metric " << metric);
                    const lacuna::CellDistance distance(items, weights.data(), metric, grid);
                    ASSERT_TRUE(distance.ok());
                    lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                        for (int i = 0; i < items.item_count(); ++i) {
                            const double* all = distance.to_every_cell(i);
                            ASSERT_NE(all, nullptr);
                            for (int x = 0; x < s.grid_x; ++x) {
                                for (int y = 0; y < s.grid_y; ++y) {
                                    // Entry x * grid_y + y holds cell (x, y): on the 3 x 5 grid,
                                    // (2, 1) is entry 11. Comparing bit patterns tells 0.0 from
                                    // -0.0 and lets identical NaNs match, which == on doubles
                                    // would not.
                                    ASSERT_EQ(std::bit_cast<std::uint64_t>(all[x * s.grid_y + y]),
                                              std::bit_cast<std::uint64_t>(distance(i, x, y)))
                                        << "item " << i << " cell " << x << "," << y;
                                }
                            }
                        }
                    });
                }
            }
        }
    }
}

}  // namespace
