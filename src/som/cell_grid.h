// The cell vectors of a self-organising map as a three-level array:
// grid_x pointers, each to grid_y pointers, each to feature_count doubles,
// every level its own allocation.  Cell (x, y) is cells()[x][y].
#pragma once

#include <cstddef>

namespace lacuna {

class CellGrid {
public:
    CellGrid() = default;
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;
    ~CellGrid() { release(); }

    // All or nothing: false (and an empty grid) when any level cannot be
    // allocated or a size is negative.
    bool allocate(int grid_x, int grid_y, int feature_count);

    double*** cells() const { return cells_; }

    // Flat layout: feature k of cell (x, y) at (x * grid_y + y) * F + k.
    void copy_from(const double* flat);
    void copy_to(double* flat) const;

private:
    void release();

    double*** cells_ = nullptr;
    int grid_x_ = 0;
    int grid_y_ = 0;
    int feature_count_ = 0;
};

}  // namespace lacuna
