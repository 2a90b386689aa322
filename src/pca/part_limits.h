// How small the parts that the decomposition hands to threads may be.
#pragma once

#include <cstddef>

namespace lacuna {

// How small the parts given to the threads may be.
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
};

}  // namespace lacuna
