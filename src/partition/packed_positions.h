// For each set of eight flags, the positions of those set, packed as bytes
// from the low end: with it the positions of eight compared lanes are
// stored at once (widened and offset), without a branch per hit.
#pragma once

#include <cstdint>

namespace lacuna {

struct PackedPositions {
    std::uint64_t of[256];
};

constexpr PackedPositions packed_positions() {
    PackedPositions t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::uint64_t packed = 0;
        int placed = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if ((bits >> b) & 1u) packed |= static_cast<std::uint64_t>(b) << (8 * placed++);
        }
        t.of[bits] = packed;
    }
    return t;
}

inline constexpr PackedPositions kPackedPositions = packed_positions();

}  // namespace lacuna
