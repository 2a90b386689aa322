// For each set of eight flags, the positions of those set, packed as bytes
// from the low end: with it the positions of eight compared lanes are
// stored at once (widened and offset), without a branch per hit.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__SSE2__)
// first + p into out for each of the eight flags p set, packed from out[0]
// (eight ints are written: out has room for seven more); how many.
__attribute__((target("avx2"))) inline int store_flagged_positions(int* out, unsigned flags,
                                                                   int first) {
    const __m256i positions = _mm256_cvtepu8_epi32(
        _mm_cvtsi64_si128(static_cast<long long>(kPackedPositions.of[flags & 0xffu])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi32(positions, _mm256_set1_epi32(first)));
    return __builtin_popcount(flags & 0xffu);
}
#endif

}  // namespace lacuna
