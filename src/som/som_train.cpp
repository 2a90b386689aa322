// Training of the map: random unit-RMS cells, a random visiting order, and
// one item per step pulling every cell within the radius of its closest
// cell towards the item's scaled profile.
#include <cmath>
#include <cstdint>

#include "numeric/lane_set.h"
#include "numeric/panel_kernels.h"
#include "numeric/random.h"
#include "runtime/scratch.h"
#include "som/closest_cell.h"
#include "som/present_values.h"
#include "som/som.h"
#include "som/visiting_order.h"

namespace lacuna {
namespace {

// Root mean square of the item's present values, 1.0 when their sum of
// squares is not positive (no value, or all values 0).
double item_scale_of(const ItemView& items, int item) {
    double sum = 0.0;
    int present = 0;
    for (int k = 0; k < items.feature_count(); ++k) {
        if (!items.present(item, k)) continue;
        const double v = items.value(item, k);
        sum += v * v;
        ++present;
    }
    return sum > 0.0 ? std::sqrt(sum / present) : 1.0;
}

// Divides the cell by its root mean square when its sum of squares is
// positive.
// The quotients are independent: the kernels form them several at a time.
void rescale_cell(double* cell, int feature_count, const PanelKernels& kernels) {
    double sum = 0.0;
    for (int k = 0; k < feature_count; ++k) sum += cell[k] * cell[k];
    if (sum > 0.0) {
        const double rms = std::sqrt(sum / feature_count);
        kernels.divide(cell, rms, feature_count, cell);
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

// The item's present values divided by its scale into `scaled`, their
// features into `feature`; returns how many.
int scaled_profile(const ItemView& items, int item, double scale, bool complete,
                   double* scaled, int* feature) {
    const int feature_count = items.feature_count();
    if (complete) {
        for (int k = 0; k < feature_count; ++k) scaled[k] = items.value(item, k) / scale;
        return feature_count;
    }
    return pack_present_values(items, item, [&](int m, double value, int k) {
        scaled[m] = value / scale;
        feature[m] = k;
    });
}

// The grid distances, the root of the same exact sum whichever cell is the
// closest, looked up by |dx|, |dy| (computed each time when the memory for
// the table was short).
class GridDistances {
public:
    GridDistances(int grid_x, int grid_y)
        : grid_y_(grid_y),
          table_(Scratch<double>::allocate(static_cast<std::size_t>(grid_x) *
                                           static_cast<std::size_t>(grid_y))) {
        if (!table_) return;
        for (int dx = 0; dx < grid_x; ++dx) {
            for (int dy = 0; dy < grid_y; ++dy) {
                table_[static_cast<std::size_t>(dx) * grid_y + dy] =
                    std::sqrt(squared_grid_distance(dx, dy, 0, 0));
            }
        }
    }
    double operator()(int x1, int y1, int x2, int y2) const {
        if (!table_) return std::sqrt(squared_grid_distance(x1, y1, x2, y2));
        const int dx = x1 > x2 ? x1 - x2 : x2 - x1;
        const int dy = y1 > y2 ? y1 - y2 : y2 - y1;
        return table_[static_cast<std::size_t>(dx) * grid_y_ + dy];
    }

private:
    int grid_y_;
    Scratch<double> table_;
};

// One step's pull: every cell within `radius` of the closest cell (best_x,
// best_y) moved towards the item's scaled profile by `rate`.
struct StepPull {
    int best_x;
    int best_y;
    double radius;
    double rate;
    const double* scaled;     // the profile's present values
    const int* feature;       // their features
    int present;              // how many
};

// Four cells side by side in their panel, the same operations on each;
// the cells are written back from the panels at the end of training.
void pull_panels(const CellGrid& grid, const CellDistance& distance,
                 const GridDistances& grid_distance, const PanelKernels& kernels,
                 int feature_count, const StepPull& pull) {
    const int grid_y = grid.grid_y();
    const int cells = grid.grid_x() * grid_y;
    for (int p = 0; p * kPanelLanes < cells; ++p) {
        std::uint64_t near[kPanelLanes];
        bool any = false;
        for (int l = 0; l < kPanelLanes; ++l) {
            const int c = p * kPanelLanes + l;
            const bool inside =
                c < cells &&
                grid_distance(c / grid_y, c % grid_y, pull.best_x, pull.best_y) < pull.radius;
            near[l] = inside ? ~std::uint64_t{0} : 0;
            any = any || inside;
        }
        if (!any) continue;
        kernels.train_panel(distance.cell_panel(p), feature_count, pull.scaled,
                            pull.present == feature_count ? nullptr : pull.feature,
                            pull.present, pull.rate, near);
    }
}

// The same cell by cell, each rescaled after its pull.
void pull_cells(const CellGrid& grid, const CellDistance& distance,
                const GridDistances& grid_distance, const PanelKernels& kernels,
                int feature_count, const StepPull& pull) {
    for (int x = 0; x < grid.grid_x(); ++x) {
        for (int y = 0; y < grid.grid_y(); ++y) {
            if (!(grid_distance(x, y, pull.best_x, pull.best_y) < pull.radius)) continue;
            double* cell = grid.cell(x, y);
            if (pull.present == feature_count) {
                kernels.pull(cell, pull.scaled, pull.rate, feature_count);
            } else {
                for (int q = 0; q < pull.present; ++q) {
                    const int k = pull.feature[q];
                    cell[k] = (pull.scaled[q] - cell[k]) * pull.rate + cell[k];
                }
            }
            rescale_cell(cell, feature_count, kernels);
            distance.cell_changed(x, y);
        }
    }
}

}  // namespace

void som_train(ItemView items, const CellGrid& grid,
               const CellDistance& distance, double tau, int iterations,
               const TrainingScratch& scratch) {
    double* const item_scale = scratch.item_scale;
    int* const order = scratch.order;
    // `items` is a copy of the caller's view: a local object the cell
    // updates cannot write to, so its pointers stay in registers.
    const int item_count = items.item_count();
    const int feature_count = items.feature_count();
    const PanelKernels& kernels = panel_kernels(active_lane_set());
    const int grid_x = grid.grid_x();
    const int grid_y = grid.grid_y();

    const double max_radius = std::sqrt(squared_grid_distance(grid_x, grid_y, 0, 0));

    for (int i = 0; i < item_count; ++i) {
        item_scale[i] = item_scale_of(items, i);
    }

    for (int x = 0; x < grid_x; ++x) {
        for (int y = 0; y < grid_y; ++y) randomise_cell(grid.cell(x, y), feature_count);
    }

    distance.cells_changed();
    draw_visiting_order(item_count, order);
    const GridDistances grid_distance(grid_x, grid_y);
    const bool panels = distance.cell_panel(0) != nullptr;

    for (int step = 0; step < iterations; ++step) {
        const int item = order[step % item_count];
        const double fraction =
            1.0 - static_cast<double>(step) / static_cast<double>(iterations);
        StepPull pull;
        pull.rate = fraction * tau;
        pull.radius = fraction * max_radius;

        // Closest cell; the first in scan order wins a tie.
        pull.best_x = 0;
        pull.best_y = 0;
        closest_cell(grid, distance, item, pull.best_x, pull.best_y);

        // The item's scaled profile, the same quotients for every cell.
        pull.present = scaled_profile(items, item, item_scale[item], distance.item_complete(item),
                                      scratch.profile, scratch.profile_features);
        pull.scaled = scratch.profile;
        pull.feature = scratch.profile_features;

        if (panels) {
            pull_panels(grid, distance, grid_distance, kernels, feature_count, pull);
        } else {
            pull_cells(grid, distance, grid_distance, kernels, feature_count, pull);
        }
    }
    distance.panels_to_cells();
}

}  // namespace lacuna
