// Data and host tables for the tests of the 1.1 tree and distance exports.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "lacuna.h"
#include "support/row_pointer_matrix.h"

namespace lacuna_test {

inline constexpr int kUntouchedChild = -77777;
inline constexpr double kUntouchedDistance = -4242.0;

// items x features values in [-5, 5) on a coarse grid (ties between
// distances occur), about 6 % missing with NaN stored behind the gaps.
inline RowPointerMatrix gapped_data(int items, int features, unsigned seed,
                                    double tie_grid = 0.5) {
    std::mt19937 rng(seed);
    std::vector<double> values =
        random_values(rng, static_cast<std::size_t>(items) * features, tie_grid);
    punch_gaps(rng, values, 0.06);
    return RowPointerMatrix::with_gaps(items, features, values);
}

inline std::vector<double> feature_weights(int count) {
    std::vector<double> w(count);
    for (int k = 0; k < count; ++k) w[k] = 0.5 + 0.25 * (k % 4);
    return w;
}

// The tables of CLibHierarchicalTree / CLibTreefromdistances, prefilled so
// that untouched rows can be seen (at least one row, also for N < 2).
struct TreeTables {
    explicit TreeTables(int item_count)
        : children(item_count > 1 ? item_count - 1 : 1,
                   {kUntouchedChild, kUntouchedChild}),
          distances(children.size(), kUntouchedDistance) {
        for (auto& row : children) rows.push_back(row.data());
    }
    bool untouched() const {
        for (const auto& row : children)
            if (row[0] != kUntouchedChild || row[1] != kUntouchedChild) return false;
        for (double d : distances)
            if (!same_bits(d, kUntouchedDistance)) return false;
        return true;
    }
    std::vector<std::array<int, 2>> children;
    std::vector<double> distances;
    std::vector<int*> rows;
};

// A host's ragged lower triangle: row i holds i doubles; row 0 is null.
struct HostTriangle {
    explicit HostTriangle(int item_count, double fill = kUntouchedDistance) {
        for (int i = 0; i < item_count; ++i) storage.emplace_back(i, fill);
        rows.push_back(nullptr);
        for (int i = 1; i < item_count; ++i) rows.push_back(storage[i].data());
    }
    std::vector<std::vector<double>> storage;
    std::vector<double*> rows;
};

}  // namespace lacuna_test
