// Training of the map: random unit-RMS cells, a random visiting order, and
// one item per step pulling every cell within the radius of its closest
// cell towards the item's scaled profile.
#include <cmath>
#include <cstdint>

#include "frame/scratch.h"
#include "numeric/random.h"
#include "som/cell_distance.h"
#include "som/som.h"
#include "som/visiting_order.h"

namespace lacuna {
namespace {

// Root mean square of the item's present values, 1.0 when their sum of
// squares is not positive (no value, or all values 0).
double item_scale_of(int item, int feature_count, double** data, int** mask,
                     int transpose) {
    double sum = 0.0;
    int present = 0;
    for (int k = 0; k < feature_count; ++k) {
        const bool is_present =
            transpose == 0 ? mask[item][k] != 0 : mask[k][item] != 0;
        if (!is_present) continue;
        const double v = transpose == 0 ? data[item][k] : data[k][item];
        sum += v * v;
        ++present;
    }
    return sum > 0.0 ? std::sqrt(sum / present) : 1.0;
}

// Divides the cell by its root mean square when its sum of squares is
// positive.
void rescale_cell(double* cell, int feature_count) {
    double sum = 0.0;
    for (int k = 0; k < feature_count; ++k) sum += cell[k] * cell[k];
    if (sum > 0.0) {
        const double rms = std::sqrt(sum / feature_count);
        for (int k = 0; k < feature_count; ++k) cell[k] /= rms;
    }
}

// Every feature 2u - 1, then the whole cell divided by its root mean
// square (no test: a zero cell would become NaN).
void randomise_cell(double* cell, int feature_count) {
    double sum = 0.0;
    for (int k = 0; k < feature_count; ++k) {
        cell[k] = 2.0 * uniform_random() - 1.0;
        sum += cell[k] * cell[k];
    }
    const double rms = std::sqrt(sum / feature_count);
    for (int k = 0; k < feature_count; ++k) cell[k] /= rms;
}

// Squared grid distance, formed exactly in 64 bits (no int overflow).
double squared_grid_distance(int x1, int y1, int x2, int y2) {
    const std::int64_t dx = static_cast<std::int64_t>(x1) - x2;
    const std::int64_t dy = static_cast<std::int64_t>(y1) - y2;
    return static_cast<double>(dx * dx + dy * dy);
}

}  // namespace

bool som_train(int rows, int columns, double** data, int** mask,
               const double* weights, int transpose, int grid_x, int grid_y,
               double tau, double*** cells, int iterations, char metric) {
    const int item_count = transpose == 0 ? rows : columns;
    const int feature_count = transpose == 0 ? columns : rows;

    // All scratch first, so that a failure draws no random number.
    Scratch<double> item_scale = Scratch<double>::zeroed_int(item_count);
    Scratch<int> order = Scratch<int>::allocate_int(item_count);
    CellDistance distance(feature_count, grid_y, data, mask, weights,
                          transpose, metric, cells);
    if (!item_scale.ok() || !order.ok() || !distance.ok()) return false;

    const double max_radius = std::sqrt(squared_grid_distance(grid_x, grid_y, 0, 0));

    for (int i = 0; i < item_count; ++i) {
        item_scale[i] = item_scale_of(i, feature_count, data, mask, transpose);
    }

    for (int x = 0; x < grid_x; ++x) {
        for (int y = 0; y < grid_y; ++y) randomise_cell(cells[x][y], feature_count);
    }

    draw_visiting_order(item_count, order.get());

    for (int step = 0; step < iterations; ++step) {
        const int item = order[step % item_count];
        const double fraction =
            1.0 - static_cast<double>(step) / static_cast<double>(iterations);
        const double rate = fraction * tau;
        const double radius = fraction * max_radius;

        // Closest cell; the first in scan order wins a tie.
        int best_x = 0;
        int best_y = 0;
        double best = distance(item, 0, 0);
        for (int x = 0; x < grid_x; ++x) {
            for (int y = 0; y < grid_y; ++y) {
                const double d = distance(item, x, y);
                if (d < best) {
                    best = d;
                    best_x = x;
                    best_y = y;
                }
            }
        }

        const double scale = item_scale[item];
        for (int x = 0; x < grid_x; ++x) {
            for (int y = 0; y < grid_y; ++y) {
                if (!(std::sqrt(squared_grid_distance(x, y, best_x, best_y)) < radius)) {
                    continue;
                }
                double* cell = cells[x][y];
                for (int k = 0; k < feature_count; ++k) {
                    const bool is_present = transpose == 0 ? mask[item][k] != 0
                                                           : mask[k][item] != 0;
                    if (!is_present) continue;
                    const double v = transpose == 0 ? data[item][k] : data[k][item];
                    cell[k] = (v / scale - cell[k]) * rate + cell[k];
                }
                rescale_cell(cell, feature_count);
            }
        }
    }
    return true;
}

}  // namespace lacuna
