// The map, trained and assigned in every instruction set of the distance
// sweep, against a direct transcription of the algorithm: every cell
// measured on its own by the one-pair measure, the update feature by
// feature.  Same random state, so every bit of the cells and every cell
// id must agree.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/lane_sets.h"
#include "numeric/random.h"
#include "som/som.h"
#include "som/visiting_order.h"
#include "support/measure.h"
#include "support/row_pointer_matrix.h"

namespace {

using lacuna_test::RowPointerMatrix;

// Trains a self-organising map twice from the same data, once with plain scalar loops and once
// through the library under every lane set, and requires identical cell bits and item positions.
// Both sides draw from the library's one global generator, so its state is set again before each
// training, and the reference must take its draws in the library's order: first the starting
// cells, then the visiting order. The reference measures each cell separately through
// `cell_distance`.
struct Map {
    std::vector<double> cells;  // flat, x slowest, then y, then feature
    std::vector<int> ids;       // x, y per item
};

// The items' distance to cell (x, y) of the flat cells, the cell shown to
// the measure in the items' layout with an all-ones mask.
double cell_distance(const RowPointerMatrix& m, int transpose, int n,
                     const double* weights, char metric, double* cell, int item) {
    std::vector<int> ones(n, 1);
    if (transpose == 0) {
        // Items are rows here, so the cell becomes a matrix of one row, addressed as index 0.
        double* rows[1] = {cell};
        const int* masks[1] = {ones.data()};
        return lacuna_test::pair_distance(metric, n, m.cdata(), rows, m.cmask(), masks,
                                          weights, item, 0, 0);
    }
    std::vector<double*> rows(n);
    std::vector<const int*> masks(n);
    for (int k = 0; k < n; ++k) {
        // Items are columns here, so the cell must be a column too: row k points at its k-th
        // value, and rows[k][0] reads cell[k] without a copy.
        rows[k] = cell + k;
        masks[k] = ones.data() + k;
    }
    return lacuna_test::pair_distance(metric, n, m.cdata(), rows.data(), m.cmask(),
                                      masks.data(), weights, item, 0, 1);
}

Map reference_map(const RowPointerMatrix& m, int transpose, const double* weights,
                  int gx, int gy, double tau, int iterations, char metric) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int n = transpose == 0 ? m.columns() : m.rows();
    const auto value = [&](int i, int k) { return transpose == 0 ? m.cdata()[i][k] : m.cdata()[k][i]; };
    const auto present = [&](int i, int k) {
        return (transpose == 0 ? m.cmask()[i][k] : m.cmask()[k][i]) != 0;
    };
    Map map{std::vector<double>(static_cast<std::size_t>(gx) * gy * n), std::vector<int>(2 * items)};
    // With gy = 5 and n = 3, cell (2, 1) starts at (2 * 5 + 1) * 3 = 33.
    const auto cell = [&](int x, int y) { return map.cells.data() + (x * gy + y) * n; };
    const auto grid_distance = [](int x1, int y1, int x2, int y2) {
        return std::sqrt(static_cast<double>((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)));
    };
    std::vector<double> scale(items);
    for (int i = 0; i < items; ++i) {
        double s = 0.0;
        int p = 0;
        for (int k = 0; k < n; ++k) {
            if (!present(i, k)) continue;
            s += value(i, k) * value(i, k);
            ++p;
        }
        // Root mean square over the present values only: 3 and 4 give sqrt(25 / 2), about 3.54. An
        // item that is all zeros or all gaps gets 1.0, which avoids dividing by zero.
        scale[i] = s > 0.0 ? std::sqrt(s / p) : 1.0;
    }
    for (int x = 0; x < gx; ++x) {
        for (int y = 0; y < gy; ++y) {
            double* c = cell(x, y);
            double s = 0.0;
            for (int k = 0; k < n; ++k) {
                // Draws go x, then y, then feature; another loop order would hand the same random
                // numbers to other cells.
                c[k] = 2.0 * lacuna::uniform_random() - 1.0;
                s += c[k] * c[k];
            }
            const double rms = std::sqrt(s / n);
            for (int k = 0; k < n; ++k) c[k] /= rms;
        }
    }
    std::vector<int> order(items);
    lacuna::draw_visiting_order(items, order.data());
    // Measured from one past the far corner, so it exceeds any distance between two cells: a 4 x 5
    // grid gives sqrt(41), about 6.4, against at most 5. The first step therefore moves every
    // cell.
    const double max_radius = grid_distance(gx, gy, 0, 0);
    for (int step = 0; step < iterations; ++step) {
        // The order is drawn once and reused: with 31 items, step 31 visits order[0] again.
        const int item = order[step % items];
        // Falls from 1 to 1 / iterations and never reaches 0, so the radius stays positive and the
        // best cell, at distance 0, is updated in each step.
        const double fraction = 1.0 - static_cast<double>(step) / iterations;
        const double rate = fraction * tau;
        const double radius = fraction * max_radius;
        int bx = 0, by = 0;
        double best = cell_distance(m, transpose, n, weights, metric, cell(0, 0), item);
        for (int x = 0; x < gx; ++x) {
            for (int y = 0; y < gy; ++y) {
                const double d = cell_distance(m, transpose, n, weights, metric, cell(x, y), item);
                // Strictly less, so a tie keeps the earlier cell, and a NaN distance never wins.
                // If cell (0, 0) itself measures NaN, it stays the best.
                if (d < best) {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        }
        for (int x = 0; x < gx; ++x) {
            for (int y = 0; y < gy; ++y) {
                if (!(grid_distance(x, y, bx, by) < radius)) continue;
                double* c = cell(x, y);
                for (int k = 0; k < n; ++k) {
                    // Missing features are not pulled towards the item, though the rescaling below
                    // still changes them. The order of operations matters because rounding has to
                    // agree to the last bit.
                    if (present(item, k)) c[k] = (value(item, k) / scale[item] - c[k]) * rate + c[k];
                }
                double s = 0.0;
                for (int k = 0; k < n; ++k) s += c[k] * c[k];
                // A cell of all zeros, or one whose sum is NaN, is left unscaled.
                if (s > 0.0) {
                    const double rms = std::sqrt(s / n);
                    for (int k = 0; k < n; ++k) c[k] /= rms;
                }
            }
        }
    }
    int bx = 0, by = 0;
    for (int i = 0; i < items; ++i) {
        // Only with items as rows does each search restart at (0, 0). With items as columns it
        // starts from the previous item's cell, which then wins ties and remains if its distance
        // is NaN. Resetting in both layouts could change the ids.
        if (transpose == 0) bx = by = 0;
        double best = cell_distance(m, transpose, n, weights, metric, cell(bx, by), i);
        for (int x = 0; x < gx; ++x) {
            for (int y = 0; y < gy; ++y) {
                const double d = cell_distance(m, transpose, n, weights, metric, cell(x, y), i);
                if (d < best) {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        }
        map.ids[2 * i] = bx;
        map.ids[2 * i + 1] = by;
    }
    return map;
}

Map library_map(const RowPointerMatrix& m, int transpose, const double* weights,
                int gx, int gy, double tau, int iterations, char metric) {
    const int items = transpose == 0 ? m.rows() : m.columns();
    const int n = transpose == 0 ? m.columns() : m.rows();
    // The fills 0.5 and -1 make entries the library fails to write stand out; -1 is no valid grid
    // position.
    Map map{std::vector<double>(static_cast<std::size_t>(gx) * gy * n, 0.5),
            std::vector<int>(2 * items, -1)};
    std::vector<int*> ids(items);
    for (int i = 0; i < items; ++i) ids[i] = map.ids.data() + 2 * i;
    lacuna::self_organising_map(m.rows(), m.columns(), m.cdata(), m.cmask(), weights, transpose,
                                gx, gy, tau, iterations, metric, map.cells.data(), ids.data());
    return map;
}

// Compared as integers, 0.0 and -0.0 differ and identical NaNs are equal, so extreme inputs can be
// checked too.
std::vector<std::uint64_t> bits(const std::vector<double>& v) {
    std::vector<std::uint64_t> b;
    for (double x : v) b.push_back(std::bit_cast<std::uint64_t>(x));
    return b;
}

TEST(SomReference, EveryLaneSetTrainsAndAssignsTheTranscribedMap) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> uniform(-3.0, 3.0);
    const double odd[] = {0.0, -0.0, 1e300, -1e-300, std::numeric_limits<double>::infinity()};
    for (int trial = 0; trial < 6; ++trial) {
        const int rows = 12 + static_cast<int>(rng() % 20);
        const int columns = 2 + static_cast<int>(rng() % 8);
        const double gap_share = trial % 2 == 0 ? 0.0 : 0.2;
        std::bernoulli_distribution gap(gap_share), special(trial >= 4 ? 0.05 : 0.0);
        std::vector<double> values;
        std::vector<int> present;
        for (int i = 0; i < rows * columns; ++i) {
            // Rounding to quarters (1.37 becomes 1.25) makes repeated values, and so tied
            // distances, more likely. Only trials 4 and 5 mix in the extreme values.
            values.push_back(special(rng) ? odd[rng() % 5] : std::round(uniform(rng) * 4.0) / 4.0);
            present.push_back(gap(rng) ? 0 : 1);
        }
        const RowPointerMatrix m(rows, columns, values, present);
        const int gx = 1 + static_cast<int>(rng() % 4);
        const int gy = 1 + static_cast<int>(rng() % 5);
        for (int transpose : {0, 1}) {
            const int n = transpose == 0 ? columns : rows;
            std::vector<double> weights(n);
            for (double& w : weights) w = 0.5 + (rng() % 4) * 0.3;
            for (char metric : {'e', 'b', 'c', 'u', 's', 'k'}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " transpose "
                                                << transpose << " metric " << metric);
                lacuna::set_random_state(4242, 2424);
                const Map want = reference_map(m, transpose, weights.data(), gx, gy, 0.1, 150, metric);
                lacuna_test::on_every_lane_set([&](lacuna::LaneSet) {
                    // Every training advances the generator, so the state is set again inside the
                    // lambda, once for each lane set.
                    lacuna::set_random_state(4242, 2424);
                    const Map got = library_map(m, transpose, weights.data(), gx, gy, 0.1, 150, metric);
                    EXPECT_EQ(bits(got.cells), bits(want.cells));
                    EXPECT_EQ(got.ids, want.ids);
                });
            }
        }
    }
}

}  // namespace
