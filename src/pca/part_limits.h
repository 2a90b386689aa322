// How small the parts that the decomposition hands to threads may be, and
// how big the tiles that stay in cache between two passes over them.
#pragma once

#include <cstddef>

namespace lacuna {

// How small the parts given to the threads may be, and how big a tile.
struct PartLimits {
    // Element operations per part.
    std::size_t minimum_part_work = std::size_t{1} << 16;
    // Accumulators per part where every thread streams all rows for its
    // own slab of columns: narrower slabs lose more to the rows' scattered
    // cache lines than the threads gain.
    std::size_t minimum_slab = 512;
    // Where each thread keeps its own rows from step to step: rows per
    // block (blocks go to the threads in turn), and positions per piece
    // of the sums that the blocks hand on to each other.
    std::size_t member_rows = 8;
    std::size_t handed_positions = 640;
    // Elements (rows times positions) of a tile of the column sums, which
    // is summed and updated before the next is read: a third of a
    // second-level cache of a megabyte.
    std::size_t column_sum_tile = std::size_t{1} << 15;
    // Elements of a tile of the row step that also takes a column step's
    // update: half a second-level cache of a megabyte.
    std::size_t held_update_tile = std::size_t{1} << 16;
};

}  // namespace lacuna
