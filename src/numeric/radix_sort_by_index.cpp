/*
 * Sorts indices by turning each double into an unsigned 64-bit key whose integer order is the
 * numeric order, then distributing key and index pairs byte by byte, lowest byte first, between
 * two buffers. The caller's values are only read, and index is written only at the end. The
 * overload without scratch allocates its own and hands over to the other.
 */
#include "numeric/radix_sort_by_index.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lacuna {
namespace {

constexpr int kDigitBits = 8;
constexpr int kBuckets = 1 << kDigitBits;
constexpr int kDigits = 64 / kDigitBits;

// Unsigned key in the order of the values: -0 and +0 share the key of +0;
// negative values have all bits flipped, positive ones the sign bit set.
std::uint64_t order_key(double v) {
    const double canonical = v == 0.0 ? 0.0 : v;
    const auto bits = std::bit_cast<std::uint64_t>(canonical);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    // Flipping reverses the negatives, whose raw bits grow with magnitude: -2.0 gives 0x3FFF...,
    // -1.0 gives 0x400F... and 1.0 gives 0xBFF0..., in ascending order.
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

}  // namespace

RadixScratch RadixScratch::allocate(int capacity) {
    RadixScratch s;
    if (capacity < 0) return s;
    s.from = Scratch<KeyedIndex>::allocate_int(capacity);
    s.to = Scratch<KeyedIndex>::allocate_int(capacity);
    s.counts = Scratch<std::uint32_t>::allocate(std::size_t{kDigits} * kBuckets);
    // Capacity stays 0 unless all three buffers were obtained.
    if (s.ok()) s.capacity = capacity;
    return s;
}

bool radix_sort_by_index(int n, const double* values, int* index,
                         const RadixScratch& scratch) {
    if (n <= 0) return true;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(values[i])) return false;
    }
    std::uint32_t* const counts = scratch.counts.get();
    for (std::size_t c = 0; c < std::size_t{kDigits} * kBuckets; ++c) counts[c] = 0;

    KeyedIndex* from = scratch.from.get();
    KeyedIndex* to = scratch.to.get();
    // One pass can count all eight digits, since later passes reorder the keys but never change
    // them.
    for (int i = 0; i < n; ++i) {
        from[i].key = order_key(values[i]);
        from[i].index = i;
        for (int d = 0; d < kDigits; ++d) {
            counts[static_cast<std::size_t>(d) * kBuckets +
                   ((from[i].key >> (d * kDigitBits)) & (kBuckets - 1))] += 1;
        }
    }
    const auto total = static_cast<std::uint32_t>(n);
    for (int d = 0; d < kDigits; ++d) {
        std::uint32_t* count = counts + static_cast<std::size_t>(d) * kBuckets;
        const std::uint64_t first =
            (from[0].key >> (d * kDigitBits)) & (kBuckets - 1);
        if (count[first] == total) continue;  // one digit value: no change
        std::uint32_t start = 0;
        // Turns counts into first output positions: 2, 0, 3 become 0, 2, 2.
        for (int b = 0; b < kBuckets; ++b) {
            const std::uint32_t c = count[b];
            count[b] = start;
            start += c;
        }
        // Going forward keeps equal digits in their earlier order, which preserves the work of the
        // lower digits.
        for (int i = 0; i < n; ++i) {
            const std::uint64_t digit =
                (from[i].key >> (d * kDigitBits)) & (kBuckets - 1);
            to[count[digit]++] = from[i];
        }
        // After the swap, from holds the latest order, however many passes were skipped.
        KeyedIndex* swap = from;
        from = to;
        to = swap;
    }
    for (int i = 0; i < n; ++i) index[i] = from[i].index;
    return true;
}

bool radix_sort_by_index(int n, const double* values, int* index) {
    if (n <= 0) return true;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(values[i])) return false;
    }
    const RadixScratch scratch = RadixScratch::allocate(n);
    if (!scratch.ok()) return false;
    return radix_sort_by_index(n, values, index, scratch);
}

}  // namespace lacuna
