// The search for an item's closest map cell, shared by training and
// assignment.
#pragma once

#include "som/cell_distance.h"
#include "som/cell_grid.h"

namespace lacuna {

// On entry (x, y) is the cell to start from; on return it is the closest
// cell: starting with the start cell and its distance, the scan (x outer,
// y inner) takes a cell only when it is strictly closer, so the start
// cell, and after it the first in scan order, wins a tie.
void closest_cell(const CellGrid& grid, const CellDistance& distance, int item,
                  int& x, int& y);

}  // namespace lacuna
