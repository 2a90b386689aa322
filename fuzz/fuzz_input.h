// Decoding of a fuzzer's bytes into the arguments of an export: sizes,
// values (from a palette of hostile numbers, small integers that tie, raw
// bit patterns and ordinary values), masks, codes and counts.  Every byte
// string decodes to some call; a short string leaves the rest zero.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checked_calls.h"
#include "lacuna.h"
#include "random_state.h"

namespace reliability {

inline double consume_value(FuzzedDataProvider& bytes) {
    static const double palette[] = {NAN, -NAN, INFINITY, -INFINITY, 0.0, -0.0,
                                     4.9406564584124654e-324, 2.2250738585072014e-308,
                                     1.7976931348623157e308, -1.7976931348623157e308,
                                     1e300, -1e154, 1e-300, 1.0, -1.0, 0.5};
    const std::uint8_t kind = bytes.ConsumeIntegral<std::uint8_t>();
    if (kind < 16) return palette[kind];
    if (kind < 48) return static_cast<double>(static_cast<int>(kind) - 32);
    if (kind < 64) {
        std::uint64_t bits = bytes.ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    return bytes.ConsumeFloatingPointInRange<double>(-100.0, 100.0);
}

inline AdjustOptions consume_adjust(FuzzedDataProvider& bytes) {
    // Mostly off; the two low bits of each nibble pick -1, 0, 1 or 2.
    if (bytes.ConsumeIntegral<std::uint8_t>() < 160) return AdjustOptions{0, 0, 0, 0};
    std::uint8_t a = bytes.ConsumeIntegral<std::uint8_t>();
    return AdjustOptions{(a & 3) - 1, ((a >> 2) & 3) - 1, ((a >> 4) & 3) - 1, ((a >> 6) & 3) - 1};
}

inline DataInput consume_data(FuzzedDataProvider& bytes, int max_extent, bool with_mask) {
    const int rows = bytes.ConsumeIntegralInRange(0, max_extent);
    const int columns = bytes.ConsumeIntegralInRange(0, max_extent);
    DataInput in(rows, columns);
    if (with_mask) {
        in.row_adjust = consume_adjust(bytes);
        in.column_adjust = consume_adjust(bytes);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            in.data[r][c] = consume_value(bytes);
            int mark = 1;
            if (with_mask) {
                const std::uint8_t m = bytes.ConsumeIntegral<std::uint8_t>();
                mark = m < 48 ? 0 : m < 56 ? -1 : m < 60 ? 7 : 1;
            }
            in.mask[r][c] = mark;
        }
    }
    return in;
}

inline HostArray<double> consume_weights(FuzzedDataProvider& bytes, int count) {
    HostArray<double> weights(static_cast<std::size_t>(count > 0 ? count : 0), 1.0);
    if (bytes.ConsumeBool()) {
        for (int k = 0; k < count; ++k) weights[k] = consume_value(bytes);
    }
    return weights;
}

// A code from `usual` most of the time, else any byte.
inline char consume_code(FuzzedDataProvider& bytes, const char* usual) {
    const std::uint8_t pick = bytes.ConsumeIntegral<std::uint8_t>();
    const std::size_t count = std::strlen(usual);
    if (pick < 224) return usual[pick % count];
    return static_cast<char>(bytes.ConsumeIntegral<std::uint8_t>());
}

inline int consume_transpose(FuzzedDataProvider& bytes) {
    return bytes.ConsumeIntegralInRange(-1, 2);
}

inline HostArray<int> consume_numbers(FuzzedDataProvider& bytes, int count, int low, int high) {
    HostArray<int> numbers(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) numbers[i] = bytes.ConsumeIntegralInRange(low, high);
    return numbers;
}

inline void seed_generator(FuzzedDataProvider& bytes) {
    fix_random_state(bytes.ConsumeIntegralInRange(1, 2147483562),
                     bytes.ConsumeIntegralInRange(1, 2147483398));
}

// A broken invariant is a crash for the fuzzer, which keeps the input.
inline void require(const std::string& problem, const char* export_name) {
    if (problem.empty()) return;
    std::fprintf(stderr, "%s: %s\n", export_name, problem.c_str());
    std::abort();
}

}  // namespace reliability
