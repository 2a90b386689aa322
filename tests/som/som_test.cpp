/*
 * Checks the self-organising map mostly through its exported entry point, and the assignment step
 * once on its own with cells chosen by hand. A shared helper fixes the generator, runs the export
 * with weights of 1 and returns cells and ids, which the tests compare with a second run, an
 * independent scan or a short recomputation. Because the helper resets the generator on every
 * call, a run with no iterations yields the starting cells of a longer run with the same grid,
 * feature count and seed. Output buffers begin with marker values, so an untouched buffer can be
 * recognised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "lacuna.h"
#include "numeric/distance.h"
#include "numeric/random.h"
#include "som/cell_grid.h"
#include "som/som.h"
#include "support/row_pointer_matrix.h"
#include "support/measure.h"

namespace {

using Dataset = lacuna_test::RowPointerMatrix;

// Values uniform in [-2, 2), each missing with probability `missing`.
Dataset random_dataset(int r, int c, unsigned seed, double missing = 0.0) {
    Dataset d(r, c);
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-2.0, 2.0);
    std::bernoulli_distribution absent(missing);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            // A value is drawn even where the entry is then marked missing, so the mask alone says
            // what counts.
            d.at(i, j) = uniform(engine);
            d.present(i, j) = absent(engine) ? 0 : 1;
        }
    return d;
}

// Owns one x, y pair per item and the array of row pointers the export expects. The pointers lead
// into the inner vectors: moving the object keeps them valid, but a copy's pointers would still
// lead to the rows of the source. The -7 marks an id that was never written.
struct CellIds {
    std::vector<std::vector<int>> ids;
    std::vector<int*> pointers;
    explicit CellIds(int count) : ids(count, std::vector<int>(2, -7)) {
        for (auto& row : ids) pointers.push_back(row.data());
    }
    int** get() { return pointers.data(); }
};

struct MapRun {
    std::vector<double> cells;
    CellIds ids;
};

AdjustOptions no_adjustment() { return AdjustOptions{0, 0, 0, 0}; }

// Runs the export from a fixed generator state; items as rows unless
// transpose is set.
MapRun run_map(Dataset& d, int transpose, int grid_x, int grid_y,
               int iterations, char metric = 'e', double tau = 0.05,
               int seed = 12345) {
    const int items = transpose ? d.columns() : d.rows();
    const int features = transpose ? d.rows() : d.columns();
    std::vector<double> weights(features, 1.0);
    // The buffer holds one block of features per cell, filled with 9.0. After a rescale to root
    // mean square 1 no cell can consist of nines, so a cell that was not written fails the checks
    // on its size.
    MapRun run{std::vector<double>(static_cast<std::size_t>(grid_x * grid_y * features), 9.0),
               CellIds(items)};
    AdjustOptions row = no_adjustment(), column = no_adjustment();
    // Must come right before the export, which draws its starting cells from this state. Tests
    // that compare two runs rely on both getting the same draws.
    lacuna::set_random_state(seed, 67890);
    CLibSomcluster(d.rows(), d.columns(), d.data(), d.mask(), weights.data(),
                   transpose, grid_x, grid_y, tau, iterations, metric,
                   run.cells.data(), run.ids.get(), &row, &column);
    return run;
}

double cell_rms(const std::vector<double>& cells, int cell, int features) {
    double sum = 0.0;
    for (int k = 0; k < features; ++k) {
        const double v = cells[static_cast<std::size_t>(cell * features + k)];
        sum += v * v;
    }
    return std::sqrt(sum / features);
}

// Closest cell by an independent scan over a plain matrix of all cells
// (one row per cell for items as rows, one column per cell otherwise):
// a strictly smaller distance replaces the best; items as rows start at
// cell (0, 0), items as columns at the previous item's cell.
std::vector<std::pair<int, int>> brute_force_assignment(
    Dataset& d, int transpose, int grid_x, int grid_y,
    const std::vector<double>& cells, char metric) {
    const int items = transpose ? d.columns() : d.rows();
    const int features = transpose ? d.rows() : d.columns();
    const int cell_count = grid_x * grid_y;
    std::vector<double> weights(features, 1.0);
    std::vector<std::vector<double>> plain;
    if (transpose == 0) {
        for (int c = 0; c < cell_count; ++c)
            plain.emplace_back(cells.begin() + c * features,
                               cells.begin() + (c + 1) * features);
    } else {
        // Here row k holds feature k of every cell, to match items stored as columns. With 4
        // features, cells[1 * 4 + 2] goes to plain[2][1], the third feature of cell 1.
        plain.assign(features, std::vector<double>(cell_count));
        for (int c = 0; c < cell_count; ++c)
            for (int k = 0; k < features; ++k) plain[k][c] = cells[c * features + k];
    }
    std::vector<std::vector<int>> ones(plain.size(),
                                       std::vector<int>(plain[0].size(), 1));
    std::vector<const double*> plain_rows;
    std::vector<const int*> ones_rows;
    for (std::size_t r = 0; r < plain.size(); ++r) {
        plain_rows.push_back(plain[r].data());
        ones_rows.push_back(ones[r].data());
    }
    const auto measure = lacuna_test::measure_of(metric);
    std::vector<std::pair<int, int>> result;
    // Declared outside the loop because items as columns carry it from one item to the next;
    // moving it inside would change which cell wins a tie.
    int best_cell = 0;
    for (int i = 0; i < items; ++i) {
        if (transpose == 0) best_cell = 0;
        double best = measure(features, d.data(), plain_rows.data(), d.mask(),
                              ones_rows.data(), weights.data(), i, best_cell,
                              transpose);
        for (int c = 0; c < cell_count; ++c) {
            const double distance =
                measure(features, d.data(), plain_rows.data(), d.mask(),
                        ones_rows.data(), weights.data(), i, c, transpose);
            if (distance < best) {
                best = distance;
                best_cell = c;
            }
        }
        // Undoes the numbering x * grid_y + y: on a 3 x 2 grid, cell 5 becomes (2, 1).
        result.emplace_back(best_cell / grid_y, best_cell % grid_y);
    }
    return result;
}

// There is just one cell to choose, so the ids are known whatever the data. Transposing the 7 x 3
// set keeps 7 items with 3 features, which is why the size check uses 3 in both orientations.
TEST(SomCluster, OneByOneGridPutsEveryItemInTheOnlyCell) {
    for (int transpose : {0, 1}) {
        Dataset rows_as_items = random_dataset(7, 3, 1);
        Dataset d = transpose ? rows_as_items.transposed() : rows_as_items;
        MapRun run = run_map(d, transpose, 1, 1, 25);
        for (const auto& id : run.ids.ids) {
            EXPECT_EQ(id[0], 0);
            EXPECT_EQ(id[1], 0);
        }
        // Rescaled after every step.
        EXPECT_NEAR(cell_rms(run.cells, 0, 3), 1.0, 1e-15);
    }
}

TEST(SomCluster, NoIterationsLeavesTheRandomCellsInGridOrder) {
    Dataset d = random_dataset(6, 4, 2);
    const int grid_x = 3, grid_y = 2, features = 4;
    MapRun run = run_map(d, 0, grid_x, grid_y, 0);

    // The first draws fill the cells x slowest, then y, then feature.
    lacuna::set_random_state(12345, 67890);
    for (int cell = 0; cell < grid_x * grid_y; ++cell) {
        std::vector<double> raw(features);
        for (double& v : raw) v = 2.0 * lacuna::uniform_random() - 1.0;
        // The factor that rescaled the cell is not known here, so it is taken from the first
        // feature and must then fit the others. It has to be positive, since a rescale cannot flip
        // signs; the root mean square check below fixes its size.
        const double ratio = run.cells[cell * features] / raw[0];
        EXPECT_GT(ratio, 0.0);
        for (int k = 0; k < features; ++k)
            EXPECT_NEAR(run.cells[cell * features + k], raw[k] * ratio, 1e-14);
        EXPECT_NEAR(cell_rms(run.cells, cell, features), 1.0, 1e-15);
    }
    for (const auto& id : run.ids.ids) {  // assignment still runs
        EXPECT_GE(id[0], 0);
        EXPECT_LT(id[0], grid_x);
        EXPECT_GE(id[1], 0);
        EXPECT_LT(id[1], grid_y);
    }
}

TEST(SomCluster, WellSeparatedGroupsKeepToTheirOwnNeighbourhood) {
    // The centres lie at least sqrt(128), about 11.3, apart, while the noise has a deviation of
    // 0.3, so no item can reasonably be taken for a member of another group.
    const std::vector<std::vector<double>> centres = {
        {4, 4, -4, -4, 0}, {-4, 4, 4, -4, 0}, {0, -4, 0, 4, 4}};
    const int per_group = 8;
    Dataset d(static_cast<int>(centres.size()) * per_group, 5);
    std::mt19937 engine(3);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (int i = 0; i < d.rows(); ++i)
        for (int k = 0; k < 5; ++k) d.at(i, k) = centres[i / per_group][k] + noise(engine);

    // Several seeds give different starting cells and visiting orders, so the result does not hang
    // on one lucky start.
    for (int seed : {12345, 1, 777, 4242}) {
        for (int transpose : {0, 1}) {
            Dataset input = transpose ? d.transposed() : d;
            MapRun run = run_map(input, transpose, 3, 2, 3000, 'e', 0.1, seed);
            for (int i = 0; i < d.rows(); ++i)
                for (int j = 0; j < d.rows(); ++j) {
                    const int dx = std::abs(run.ids.ids[i][0] - run.ids.ids[j][0]);
                    const int dy = std::abs(run.ids.ids[i][1] - run.ids.ids[j][1]);
                    // Items 0 to 7 form the first group, 8 to 15 the second, and so on. Members of
                    // one group may spread over adjoining cells, diagonals included; on a 3 x 2
                    // grid only dx = 2 can break that. Different groups may be neighbours but must
                    // not share a cell.
                    if (i / per_group == j / per_group) {
                        EXPECT_TRUE(dx <= 1 && dy <= 1) << "items " << i << ", " << j;
                    } else {
                        EXPECT_TRUE(dx != 0 || dy != 0) << "items " << i << ", " << j;
                    }
                }
        }
    }
}

TEST(SomCluster, AssignmentIsTheNearestCellInBothOrientations) {
    for (char metric : {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'}) {
        for (int transpose : {0, 1}) {
            Dataset rows_as_items = random_dataset(15, 4, 4, 0.15);
            Dataset d = transpose ? rows_as_items.transposed() : rows_as_items;
            MapRun run = run_map(d, transpose, 3, 2, 40, metric);
            // The scan uses the cells the run returned, so it tests the final assignment alone and
            // says nothing about whether training was right.
            const auto expected =
                brute_force_assignment(d, transpose, 3, 2, run.cells, metric);
            for (int i = 0; i < 15; ++i) {
                EXPECT_EQ(run.ids.ids[i][0], expected[i].first)
                    << metric << " transpose " << transpose << " item " << i;
                EXPECT_EQ(run.ids.ids[i][1], expected[i].second)
                    << metric << " transpose " << transpose << " item " << i;
            }
        }
    }
}

TEST(SomCluster, BothOrientationsTrainTheSameMap) {
    // Transposing keeps the items and their features, so both runs use the same draws and the
    // cells must agree exactly. The tie rules differ by orientation, so equal ids also depend on
    // the random values producing no ties.
    Dataset d = random_dataset(12, 5, 5, 0.1);
    Dataset t = d.transposed();
    MapRun by_rows = run_map(d, 0, 3, 2, 60);
    MapRun by_columns = run_map(t, 1, 3, 2, 60);
    EXPECT_EQ(by_rows.cells, by_columns.cells);
    EXPECT_EQ(by_rows.ids.ids, by_columns.ids.ids);
}

TEST(SomCluster, ItemWithoutValuesOnlyRescalesTheCells) {
    Dataset d(3, 2);  // no value present anywhere
    for (int i = 0; i < 3; ++i) d.present(i, 0) = d.present(i, 1) = 0;
    MapRun untrained = run_map(d, 0, 2, 2, 0);
    // With no feature present there is nothing to pull a cell towards, but each step still divides
    // it by its root mean square. That is already 1 up to rounding, hence a tolerance instead of
    // exact equality.
    MapRun trained = run_map(d, 0, 2, 2, 10);
    for (std::size_t i = 0; i < trained.cells.size(); ++i)
        EXPECT_NEAR(trained.cells[i], untrained.cells[i], 1e-15);
}

// Two identical items on a 1 x 1 grid: step s moves the cell a fraction
// tau * (1 - s / iterations) of the way to the item's profile divided by
// its root mean square (missing features stay), then rescales it to root
// mean square 1.
TEST(SomCluster, StepsPullTheCellTowardsTheScaledProfile) {
    // Feature 1 is masked out, so its 50.0 must not enter the scale, which is sqrt(5) from 3 and
    // -1 alone. Identical items make the visiting order irrelevant.
    Dataset d(2, 3, {3.0, 50.0, -1.0, 3.0, 50.0, -1.0}, {1, 0, 1, 1, 0, 1});
    const double scale = std::sqrt((9.0 + 1.0) / 2.0);
    const double tau = 0.5;
    // A run with no iterations returns the starting cell, which the trained runs below share
    // because the seed and sizes are the same.
    std::vector<double> expected = run_map(d, 0, 1, 1, 0).cells;
    for (int iterations : {1, 2}) {
        std::vector<double> cell = expected;
        for (int step = 0; step < iterations; ++step) {
            // With tau 0.5, one iteration uses rate 0.5, and two use 0.5 and then 0.25. cell[1] is
            // never pulled and changes only through the rescale.
            const double rate = tau * (1.0 - static_cast<double>(step) / iterations);
            cell[0] += rate * (3.0 / scale - cell[0]);
            cell[2] += rate * (-1.0 / scale - cell[2]);
            const double rms = cell_rms(cell, 0, 3);
            for (double& v : cell) v /= rms;
        }
        const std::vector<double> trained = run_map(d, 0, 1, 1, iterations, 'e', tau).cells;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(trained[k], cell[k], 1e-14) << "iterations " << iterations;
    }
}

// Ties: cells (0, 1) and (1, 1) are equally close to item 1, which items
// as rows resolve to the earlier cell and items as columns to the previous
// item's cell (1, 1).
TEST(SomAssign, TieRuleDependsOnTheOrientation) {
    const std::vector<std::vector<double>> cell_values = {
        {10, 10}, {1, 0}, {-10, -10}, {0, 1}};  // (0,0) (0,1) (1,0) (1,1)
    lacuna::CellGrid grid;
    ASSERT_TRUE(grid.allocate(2, 2, 2));
    std::vector<double> flat;
    for (const auto& cell : cell_values) flat.insert(flat.end(), cell.begin(), cell.end());
    grid.copy_from(flat.data());

    // Item 0 is (0, 1), exactly cell (1, 1). Item 1 is (1, 1), at squared distance 1 from both (1,
    // 0) and (0, 1). The matrix is symmetric, so its transpose holds the same numbers and only the
    // orientation differs.
    Dataset d(2, 2, {0, 1, 1, 1});
    Dataset t = d.transposed();
    const double weights[] = {1.0, 1.0};

    CellIds by_rows(2), by_columns(2);
    const lacuna::ItemView rows_as_items(2, 2, d.data(), d.mask(), 0);
    const lacuna::ItemView columns_as_items(2, 2, t.data(), t.mask(), 1);
    const lacuna::CellDistance row_distance(rows_as_items, weights, 'e', grid);
    const lacuna::CellDistance column_distance(columns_as_items, weights, 'e', grid);
    ASSERT_TRUE(row_distance.ok());
    ASSERT_TRUE(column_distance.ok());
    lacuna::som_assign(rows_as_items, grid, row_distance, by_rows.get());
    lacuna::som_assign(columns_as_items, grid, column_distance, by_columns.get());
    EXPECT_EQ(by_rows.ids, (std::vector<std::vector<int>>{{1, 1}, {0, 1}}));
    EXPECT_EQ(by_columns.ids, (std::vector<std::vector<int>>{{1, 1}, {1, 1}}));
}

TEST(SomCluster, FewerThanTwoItemsLeaveCellsAndIdsAlone) {
    for (int items : {0, 1}) {
        Dataset d = random_dataset(items, 3, 6);
        std::vector<double> weights(3, 1.0);
        std::vector<double> cells(2 * 3, 0.25);
        // One pair exists even when there are no items, so a stray write to the first id would
        // show.
        CellIds ids(1);
        AdjustOptions row = no_adjustment(), column = no_adjustment();
        CLibSomcluster(items, 3, d.data(), d.mask(), weights.data(), 0, 2, 1,
                       0.1, 10, 'e', cells.data(), ids.get(), &row, &column);
        EXPECT_EQ(cells, std::vector<double>(6, 0.25));
        EXPECT_EQ(ids.ids[0], (std::vector<int>{-7, -7}));
    }
}

TEST(SomCluster, NoGridOrNoCellBuffersWritesNothingButStillAdjusts) {
    struct Case {
        int grid_x, grid_y;
        bool cell_data, cell_ids;
    };
    // The cases are a zero grid side in each direction, a negative side, and then each output
    // pointer null in turn. The 12 doubles below are enough for the largest grid, 2 x 2 cells of 3
    // features.
    for (const Case& c : {Case{0, 2, true, true}, Case{2, 0, true, true},
                          Case{-1, 2, true, true}, Case{2, 2, false, true},
                          Case{2, 2, true, false}}) {
        Dataset d = random_dataset(5, 3, 7);
        std::vector<double> weights(3, 1.0);
        std::vector<double> cells(12, 0.25);
        CellIds ids(5);
        // The second option, set for rows only, centres each row. Random rows do not sum to zero
        // by themselves, so the sum checked at the end shows that the adjustment ran although no
        // map was made.
        AdjustOptions row{0, 1, 0, 0}, column = no_adjustment();
        CLibSomcluster(5, 3, d.data(), d.mask(), weights.data(), 0, c.grid_x,
                       c.grid_y, 0.1, 10, 'e', c.cell_data ? cells.data() : nullptr,
                       c.cell_ids ? ids.get() : nullptr, &row, &column);
        EXPECT_EQ(cells, std::vector<double>(12, 0.25));
        for (const auto& id : ids.ids) EXPECT_EQ(id, (std::vector<int>{-7, -7}));
        double row_sum = 0.0;  // the rows were centred before anything else
        for (int k = 0; k < 3; ++k) row_sum += d.at(0, k);
        EXPECT_NEAR(row_sum, 0.0, 1e-14);
    }
}

}  // namespace
