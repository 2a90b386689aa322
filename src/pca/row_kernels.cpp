/*
 * Supplies the inner loops of dense linear algebra on matrices held as arrays of row pointers:
 * scaled additions, division, dot products, block transposition and chains of plane rotations. The
 * same operations exist as plain C++ loops and, on x86-64, as SSE2, AVX2 and AVX-512 forms,
 * gathered into constant tables of function pointers. A caller asks row_kernels for a table and
 * then calls through it; the kernels keep no state between calls and work on the caller's arrays
 * in place. The vector dot products give each row its own lane and add its products in the order
 * of the scalar loop, so that rounding does not depend on the table picked. Vector kernels hand
 * leftover rows or positions to narrower loops, masks or padded lanes.
 */
#include "pca/row_kernels.h"

#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
// The build needs only baseline x86-64 with SSE2. The wider forms are switched on function by
// function through target attributes, so they can sit in one object file with code that must run
// on a processor without them. Where this macro is not defined, the scalar table is the only one.
#define LACUNA_ROW_KERNELS_X86 1
#include <immintrin.h>

#include "numeric/transpose4_avx2.h"
#endif

namespace lacuna {
namespace {

// Doubles in a cache line.
constexpr std::size_t kLineDoubles = 8;

// ------------------------------------------------------------ scalar

void add_scaled_scalar(double* y, const double* x, double a, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) y[t] += x[t] * a;
}

// Divides each element instead of multiplying by 1 / a, which would round twice and could change
// the last bit. The vector forms divide as well, so the tables agree. There is no test for a == 0:
// the quotients then follow IEEE rules and become infinities or NaN.
void divide_scalar(double* y, double a, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) y[t] /= a;
}

// Adds a[k] times row k, from position offset on, to y, one row after the other. Each y[t]
// therefore collects its terms in increasing k. With y[t] = 0, a = {2, 3} and rows holding 1 and
// 10 at that position, y[t] goes to 2 and then to 32.
void add_scaled_rows_scalar(double* y, const double* const* rows, std::size_t row_count,
                            std::size_t offset, const double* a, std::size_t count) {
    for (std::size_t k = 0; k < row_count; ++k) add_scaled_scalar(y, rows[k] + offset, a[k], count);
}

// Does two updates in one pass over each row: the row first gains column * f[k], then y gains the
// row's new value times a[k]. With x = 1, column = 2, f = 3, a = 0.5 and y = 0, x becomes 7 and y
// becomes 3.5, not 0.5. Because column is read again for each row, it must not be one of the rows
// written here.
void add_then_sum_rows_scalar(double* y, double* const* rows, std::size_t row_count,
                              std::size_t offset, const double* column, const double* f,
                              const double* a, std::size_t count) {
    for (std::size_t k = 0; k < row_count; ++k) {
        double* x = rows[k] + offset;
        for (std::size_t t = 0; t < count; ++t) {
            x[t] += column[t] * f[k];
            y[t] += x[t] * a[k];
        }
    }
}

// Tiles of 16 x 16, whose source and target lines stay in the first-level
// cache while the tile is written.
void transpose_block_scalar(double* const* from, std::size_t from_offset, std::size_t count,
                            double* const* to, std::size_t to_offset, std::size_t width) {
    constexpr std::size_t kTile = 16;
    for (std::size_t k0 = 0; k0 < count; k0 += kTile) {
        // Comparing the remainder with kTile clips the last tile without forming a sum past count.
        // For count = 20 the second tile starts at 16, 4 is less than 16, and k1 is 20.
        const std::size_t k1 = count - k0 < kTile ? count : k0 + kTile;
        for (std::size_t j0 = 0; j0 < width; j0 += kTile) {
            const std::size_t j1 = width - j0 < kTile ? width : j0 + kTile;
            for (std::size_t k = k0; k < k1; ++k) {
                const double* source = from[k] + from_offset;
                // Only the target's row index is free of an offset: element j of source row k
                // lands in row j at position to_offset + k. Sources are still being read after
                // earlier targets were written, so the two blocks must not overlap.
                for (std::size_t j = j0; j < j1; ++j) to[j][to_offset + k] = source[j];
            }
        }
    }
}

// transpose_block by square blocks of kSide turned in registers; the
// edges the blocks leave go to the scalar kernel.
template <std::size_t kSide, class Turn>
void transpose_block_lanes(double* const* from, std::size_t from_offset, std::size_t count,
                           double* const* to, std::size_t to_offset, std::size_t width,
                           Turn turn) {
    // The area splits into whole squares, a right strip and a bottom strip. With kSide = 4, count
    // = 10 and width = 7, one column of squares covers 8 rows by 4 positions, the right strip 8
    // rows by 3, and the bottom strip 2 rows by all 7.
    const std::size_t whole_count = count - count % kSide;
    const std::size_t whole_width = width - width % kSide;
    for (std::size_t k = 0; k < whole_count; k += kSide) {
        for (std::size_t j = 0; j < whole_width; j += kSide) {
            // The source is moved by position (from_offset + j) and by row number k, the target by
            // row pointer (to + j) and by position (to_offset + k). The two halves are mirrored
            // because a row of one side is a column of the other.
            turn(from, from_offset + j, k, to + j, to_offset + k);
        }
    }
    if (whole_width < width) {
        transpose_block_scalar(from, from_offset + whole_width, whole_count, to + whole_width,
                               to_offset, width - whole_width);
    }
    // This strip spans the full width and so includes the corner; the right strip above stops at
    // whole_count for that reason, and no element is written twice.
    if (whole_count < count) {
        transpose_block_scalar(from + whole_count, from_offset, count - whole_count, to,
                               to_offset + whole_count, width);
    }
}

// add_then_dot as its two kernels, one after the other.
template <auto kAddScaled, auto kDotProducts>
void add_then_dot_in_turn(double* const* rows, std::size_t row_count, std::size_t offset,
                          const double* column, const double* f, const double* next,
                          std::size_t count, double* sums) {
    // All rows are updated before the first sum, so the sums see the new values. The one-pass
    // AVX-512 form interleaves the two steps and gives the same result only while column and next
    // lie outside the rows being written.
    for (std::size_t q = 0; q < row_count; ++q) kAddScaled(rows[q] + offset, column, f[q], count);
    kDotProducts(rows, row_count, offset, next, count, sums);
}

// Four sums side by side so that their latencies overlap, then one at a
// time.
void dot_products_scalar(const double* const* rows, std::size_t row_count,
                         std::size_t offset, const double* x, std::size_t count,
                         double* sums) {
    // Seven rows go as one group of four and three single rows. The sums are overwritten, not
    // added to, and with count == 0 they become 0.0.
    std::size_t q = 0;
    for (; q + 4 <= row_count; q += 4) {
        const double* a = rows[q] + offset;
        const double* b = rows[q + 1] + offset;
        const double* c = rows[q + 2] + offset;
        const double* d = rows[q + 3] + offset;
        double sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
        for (std::size_t t = 0; t < count; ++t) {
            const double v = x[t];
            sa += a[t] * v;
            sb += b[t] * v;
            sc += c[t] * v;
            sd += d[t] * v;
        }
        sums[q] = sa;
        sums[q + 1] = sb;
        sums[q + 2] = sc;
        sums[q + 3] = sd;
    }
    // dot_product starts at 0.0 and adds in increasing t just as the grouped loop does, so a row's
    // sum does not depend on its place in the group.
    for (; q < row_count; ++q) sums[q] = dot_product(rows[q] + offset, x, count);
}

// One position of a chain of rotations across rows.
inline void rotate_across_at(double* const* rows, std::size_t count, const double* c,
                             const double* s, std::size_t r) {
    // p carries the value that the next rotation still has to turn, so each row is stored once,
    // when it is finished. A chain of count rotations touches count + 1 rows. With values 1 and 2,
    // c = 0.6 and s = 0.8, row 0 gets 0.6 + 1.6 = 2.2 and p becomes 1.2 - 0.8 = 0.4, which the
    // store after the loop puts in row 1.
    double p = rows[0][r];
    for (std::size_t t = 0; t < count; ++t) {
        const double q = rows[t + 1][r];
        rows[t][r] = p * c[t] + q * s[t];
        p = q * c[t] - p * s[t];
    }
    rows[count][r] = p;
}

// Four neighbouring positions side by side, so that their chains'
// latencies overlap; a block takes every chain before the next is read.
void rotate_across_rows_scalar(double* const* rows, const RotationChain* chains,
                               std::size_t chain_count, const double* c,
                               const double* s, std::size_t begin, std::size_t end) {
    std::size_t r = begin;
    // The range is half open: begin = 3 and end = 10 give one block for positions 3 to 6 and the
    // single positions 7, 8 and 9.
    for (; r + 4 <= end; r += 4) {
        // The coefficients of all chains lie end to end in c and s, so a chain starts at the sum
        // of the counts before it: counts 3, 0 and 2 start at 0, 3 and 3. Each block of positions
        // runs through all chains again and therefore starts from 0.
        std::size_t offset = 0;
        for (std::size_t h = 0; h < chain_count; ++h) {
            const std::size_t count = chains[h].count;
            double* const* chain_rows = rows + chains[h].first;
            // Skipping before chain_rows[0] is read means that an empty chain's first row is never
            // touched. Leaving out the addition to offset at the end of the loop is harmless,
            // since it would add 0.
            if (count == 0) continue;
            const double* first = chain_rows[0] + r;
            double p0 = first[0], p1 = first[1], p2 = first[2], p3 = first[3];
            for (std::size_t t = 0; t < count; ++t) {
                const double ct = c[offset + t];
                const double st = s[offset + t];
                double* low = chain_rows[t] + r;
                const double* high = chain_rows[t + 1] + r;
                const double q0 = high[0], q1 = high[1], q2 = high[2], q3 = high[3];
                // The stores to low need the old p, so they come before p is replaced below. The
                // new p belongs to row t + 1 and stays in registers, because the next rotation
                // changes it again.
                low[0] = p0 * ct + q0 * st;
                low[1] = p1 * ct + q1 * st;
                low[2] = p2 * ct + q2 * st;
                low[3] = p3 * ct + q3 * st;
                p0 = q0 * ct - p0 * st;
                p1 = q1 * ct - p1 * st;
                p2 = q2 * ct - p2 * st;
                p3 = q3 * ct - p3 * st;
            }
            // The last row of the chain has no further rotation to finish it, so its value is
            // still in p0 to p3 and must be stored here.
            double* last = chain_rows[count] + r;
            last[0] = p0;
            last[1] = p1;
            last[2] = p2;
            last[3] = p3;
            offset += count;
        }
    }
    // The leftover positions, three at most, also take the chains in order. Chains may share rows,
    // and a later one must then work on what an earlier one left, so the order of the chains
    // cannot be changed.
    for (; r < end; ++r) {
        std::size_t offset = 0;
        for (std::size_t h = 0; h < chain_count; ++h) {
            if (chains[h].count != 0) {
                rotate_across_at(rows + chains[h].first, chains[h].count, c + offset,
                                 s + offset, r);
            }
            offset += chains[h].count;
        }
    }
}

// One chain along one row.
inline void rotate_along_one(double* x, std::size_t count, const double* c,
                             const double* s) {
    // The same recurrence as across rows, but on neighbouring positions of one row, which amounts
    // to rotating columns t and t + 1 of the matrix. With x = {1, 2, 3}, c = {0.6, 1} and s =
    // {0.8, 0} the row becomes {2.2, 0.4, 3}: two rotations, three positions.
    double p = x[0];
    for (std::size_t t = 0; t < count; ++t) {
        const double q = x[t + 1];
        x[t] = p * c[t] + q * s[t];
        p = q * c[t] - p * s[t];
    }
    x[count] = p;
}

// One chain along four rows at once: independent, so their latencies
// overlap.
inline void rotate_along_four(double* x0, double* x1, double* x2, double* x3,
                              std::size_t count, const double* c, const double* s) {
    // The coefficients are shared by the four rows, while each row has its own carried value. The
    // arithmetic per row is that of rotate_along_one, so a row gets the same result whichever of
    // the two takes it.
    double p0 = x0[0], p1 = x1[0], p2 = x2[0], p3 = x3[0];
    for (std::size_t t = 0; t < count; ++t) {
        const double ct = c[t];
        const double st = s[t];
        const double q0 = x0[t + 1], q1 = x1[t + 1], q2 = x2[t + 1], q3 = x3[t + 1];
        x0[t] = p0 * ct + q0 * st;
        x1[t] = p1 * ct + q1 * st;
        x2[t] = p2 * ct + q2 * st;
        x3[t] = p3 * ct + q3 * st;
        p0 = q0 * ct - p0 * st;
        p1 = q1 * ct - p1 * st;
        p2 = q2 * ct - p2 * st;
        p3 = q3 * ct - p3 * st;
    }
    x0[count] = p0;
    x1[count] = p1;
    x2[count] = p2;
    x3[count] = p3;
}

// Rows from `row` on, four at a time then one at a time, each group taking
// every chain before the next group is read.
void rotate_along_rows_from(double* const* rows, std::size_t row, std::size_t row_count,
                            const RotationChain* chains, std::size_t chain_count,
                            const double* c, const double* s) {
    // The starting row is a parameter so that a wider kernel can hand over the rows it could not
    // fill a group with. From row 8 of 14, rows 8 to 11 go together, then 12 and 13 singly.
    for (; row + 4 <= row_count; row += 4) {
        std::size_t offset = 0;
        for (std::size_t h = 0; h < chain_count; ++h) {
            const std::size_t first = chains[h].first;
            const std::size_t count = chains[h].count;
            if (count != 0) {
                rotate_along_four(rows[row] + first, rows[row + 1] + first,
                                  rows[row + 2] + first, rows[row + 3] + first, count,
                                  c + offset, s + offset);
            }
            // The offset advances by the chain's count even if nothing was rotated, which keeps it
            // in step with the packed coefficients; it does not depend on the row, so each group
            // of rows starts again from 0.
            offset += count;
        }
    }
    for (; row < row_count; ++row) {
        std::size_t offset = 0;
        for (std::size_t h = 0; h < chain_count; ++h) {
            if (chains[h].count != 0) {
                rotate_along_one(rows[row] + chains[h].first, chains[h].count, c + offset,
                                 s + offset);
            }
            offset += chains[h].count;
        }
    }
}

// The plain entry has no wider kernel before it, so the shared loop starts at row 0.
void rotate_along_rows_scalar(double* const* rows, std::size_t row_count,
                              const RotationChain* chains, std::size_t chain_count,
                              const double* c, const double* s) {
    rotate_along_rows_from(rows, 0, row_count, chains, chain_count, c, s);
}

#ifdef LACUNA_ROW_KERNELS_X86

// -------------------------------------------------------------- SSE2

void add_scaled_sse2(double* y, const double* x, double a, std::size_t count) {
    // Rows may start at any offset, so loads and stores are the unaligned kind. An odd count
    // leaves one element, which the scalar loop finishes with the same product and sum.
    const __m128d factor = _mm_set1_pd(a);
    std::size_t t = 0;
    for (; t + 2 <= count; t += 2) {
        const __m128d product = _mm_mul_pd(_mm_loadu_pd(x + t), factor);
        _mm_storeu_pd(y + t, _mm_add_pd(_mm_loadu_pd(y + t), product));
    }
    for (; t < count; ++t) y[t] += x[t] * a;
}

void divide_sse2(double* y, double a, std::size_t count) {
    const __m128d divisor = _mm_set1_pd(a);
    std::size_t t = 0;
    for (; t + 2 <= count; t += 2) _mm_storeu_pd(y + t, _mm_div_pd(_mm_loadu_pd(y + t), divisor));
    for (; t < count; ++t) y[t] /= a;
}

// One rotation of two positions in the lanes: q becomes the rotated p, p
// the rotated q (which the next rotation of the chain turns again).
inline void rotate_pairs(__m128d& p, __m128d& q, __m128d ct, __m128d st) {
    // Both results need the old p and the old q. The first is kept in out until p has been
    // computed; writing q straight away would feed a rotated value into the second line.
    const __m128d out = _mm_add_pd(_mm_mul_pd(p, ct), _mm_mul_pd(q, st));
    p = _mm_sub_pd(_mm_mul_pd(q, ct), _mm_mul_pd(p, st));
    q = out;
}

namespace sse2_lanes {
// The set of operations through which the included rotation body reaches its vectors. Each
// instruction set has its own namespace with a type of this name and includes the body there, so
// one source text gives separate functions such as sse2_lanes::rotate_across_rows. LACUNA_LANES is
// empty here because SSE2 is part of the baseline and needs no target attribute.
struct Lanes {
    using V = __m128d;
    static constexpr std::size_t kWidth = 2;
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V splat(double a) { return _mm_set1_pd(a); }
    static void rotate(V& p, V& q, V ct, V st) { rotate_pairs(p, q, ct, st); }
    // Empty because SSE2 registers have no upper halves to clear; the AVX2 and AVX-512 types issue
    // the clearing instruction in their versions.
    static void finish() {}
};
#define LACUNA_LANES
#include "pca/rotate_across_body.inc"
#undef LACUNA_LANES
}  // namespace sse2_lanes

// -------------------------------------------------------------- AVX2
// Compiled for AVX2 only (no FMA: products and sums stay separate).

#define LACUNA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// One rotation of four rows in the lanes: q becomes the rotated p, p the
// rotated q (which the next rotation of the chain turns again).
LACUNA_AVX2_INLINE void rotate_lanes(__m256d& p, __m256d& q, __m256d ct, __m256d st) {
    const __m256d out = _mm256_add_pd(_mm256_mul_pd(p, ct), _mm256_mul_pd(q, st));
    p = _mm256_sub_pd(_mm256_mul_pd(q, ct), _mm256_mul_pd(p, st));
    q = out;
}

__attribute__((target("avx2"))) void add_scaled_avx2(double* y, const double* x,
                                                     double a, std::size_t count) {
    const __m256d factor = _mm256_set1_pd(a);
    std::size_t t = 0;
    // Up to y's next 32-byte boundary one at a time, so that no vector
    // access to y spans two cache lines.
    const std::size_t into = (reinterpret_cast<std::uintptr_t>(y) / sizeof(double)) % 4;
    // into is how many doubles y lies past a 32-byte boundary. If it is 1, three scalar steps
    // reach the next boundary and t is 3. The test count >= 4 keeps these steps, three at most,
    // inside the array; a shorter run is left to the last loop.
    if (into != 0 && count >= 4) {
        for (; t < 4 - into; ++t) y[t] += x[t] * a;
    }
    // Only y has been brought to a boundary. x may still lie anywhere, so its load has to be an
    // unaligned one.
    for (; t + 4 <= count; t += 4) {
        const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(x + t), factor);
        _mm256_storeu_pd(y + t, _mm256_add_pd(_mm256_loadu_pd(y + t), product));
    }
    // Clean upper halves before scalar and SSE code runs again (the
    // compiler does not always insert this after inlined AVX helpers).
    _mm256_zeroupper();
    for (; t < count; ++t) y[t] += x[t] * a;
}

__attribute__((target("avx2"))) void divide_avx2(double* y, double a, std::size_t count) {
    const __m256d divisor = _mm256_set1_pd(a);
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) {
        _mm256_storeu_pd(y + t, _mm256_div_pd(_mm256_loadu_pd(y + t), divisor));
    }
    // Clears the upper halves before the scalar tail, which handles up to three elements.
    _mm256_zeroupper();
    for (; t < count; ++t) y[t] /= a;
}

// Rows k .. k + 3 of from at `at` written as four positions of to[0..3].
__attribute__((target("avx2"), always_inline)) inline void turn4(double* const* from,
                                                                  std::size_t at, std::size_t k,
                                                                  double* const* to,
                                                                  std::size_t to_at) {
    // Reads all sixteen values before anything is stored. After the turn a0 holds position at of
    // the four rows, a1 position at + 1 and so on, so the value from[k + i][at + j] ends up in
    // to[j][to_at + i].
    __m256d a0 = _mm256_loadu_pd(from[k] + at);
    __m256d a1 = _mm256_loadu_pd(from[k + 1] + at);
    __m256d a2 = _mm256_loadu_pd(from[k + 2] + at);
    __m256d a3 = _mm256_loadu_pd(from[k + 3] + at);
    transpose4(a0, a1, a2, a3);
    _mm256_storeu_pd(to[0] + to_at, a0);
    _mm256_storeu_pd(to[1] + to_at, a1);
    _mm256_storeu_pd(to[2] + to_at, a2);
    _mm256_storeu_pd(to[3] + to_at, a3);
}

__attribute__((target("avx2"))) void transpose_block_avx2(double* const* from,
                                                          std::size_t from_offset,
                                                          std::size_t count, double* const* to,
                                                          std::size_t to_offset,
                                                          std::size_t width) {
    // The lambda is a function of its own and carries the AVX2 target itself, since the
    // always_inline turn4 can only be inlined into a caller compiled for AVX2. The template around
    // it has no such target, and only pointers and sizes cross the call, no vectors.
    transpose_block_lanes<4>(from, from_offset, count, to, to_offset, width,
                             [](double* const* f, std::size_t at, std::size_t k,
                                double* const* t, std::size_t to_at)
                                 __attribute__((target("avx2"))) { turn4(f, at, k, t, to_at); });
    _mm256_zeroupper();
}

namespace avx2_lanes {
// Compared with the SSE2 type this one also has add, mul and add_scaled, because two more bodies
// are included in this namespace. add_scaled forwards to the single-row kernel above. The members
// that handle vectors are forced inline, so no vector is passed through a real call.
struct Lanes {
    using V = __m256d;
    static constexpr std::size_t kWidth = 4;
    LACUNA_AVX2_INLINE static V load(const double* p) { return _mm256_loadu_pd(p); }
    LACUNA_AVX2_INLINE static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    LACUNA_AVX2_INLINE static V splat(double a) { return _mm256_set1_pd(a); }
    LACUNA_AVX2_INLINE static void rotate(V& p, V& q, V ct, V st) {
        rotate_lanes(p, q, ct, st);
    }
    LACUNA_AVX2_INLINE static V add(V a, V b) { return _mm256_add_pd(a, b); }
    LACUNA_AVX2_INLINE static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    LACUNA_AVX2_INLINE static void finish() { _mm256_zeroupper(); }
    static void add_scaled(double* y, const double* x, double a, std::size_t count) {
        add_scaled_avx2(y, x, a, count);
    }
};
#define LACUNA_LANES __attribute__((target("avx2")))
#include "pca/rotate_across_body.inc"
#include "pca/add_scaled_rows_body.inc"
#include "pca/add_then_sum_rows_body.inc"
#undef LACUNA_LANES
}  // namespace avx2_lanes

LACUNA_AVX2_INLINE __m256d gather4(double* const* x,
                                                       std::size_t t) {
    // _mm256_set_pd takes its highest lane first, hence the reversed list: row i ends up in lane
    // i, the layout that scatter4 writes back.
    return _mm256_set_pd(x[3][t], x[2][t], x[1][t], x[0][t]);
}

LACUNA_AVX2_INLINE void scatter4(double* const* x, std::size_t t,
                                                     __m256d v) {
    // Lanes 0 and 1 sit in the lower half, lanes 2 and 3 in the upper; storel and storeh then
    // write the first and second double of a half. Each row receives a single element, and its
    // neighbours stay untouched.
    const __m128d low = _mm256_castpd256_pd128(v);
    const __m128d high = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(x[0] + t, low);
    _mm_storeh_pd(x[1] + t, low);
    _mm_storel_pd(x[2] + t, high);
    _mm_storeh_pd(x[3] + t, high);
}

// Rotations t .. t + 3 of a chain along four rows: positions t + 1 .. t + 4
// are read, t .. t + 3 written, p carries position t + 4 onwards.
LACUNA_AVX2_INLINE void rotate_tile(double* const* rows, std::size_t t, const __m256d ct[4],
                                    const __m256d st[4], __m256d& p) {
    // The highest position read is t + 4. The caller runs this only while t + 4 <= count, and a
    // chain of count rotations covers positions 0 to count, so the load stays within the chain.
    __m256d q0 = _mm256_loadu_pd(rows[0] + t + 1);
    __m256d q1 = _mm256_loadu_pd(rows[1] + t + 1);
    __m256d q2 = _mm256_loadu_pd(rows[2] + t + 1);
    __m256d q3 = _mm256_loadu_pd(rows[3] + t + 1);
    // Turned this way, q0 holds position t + 1 of all four rows, q1 position t + 2 and so on. The
    // rotations of a chain must run one after the other, so the lanes can only be filled across
    // rows.
    transpose4(q0, q1, q2, q3);
    // Each call finishes one position and leaves it in its q, while p moves on. After the four
    // calls q0 to q3 hold positions t to t + 3, which is why they are turned back and stored one
    // place lower than they were loaded.
    rotate_lanes(p, q0, ct[0], st[0]);
    rotate_lanes(p, q1, ct[1], st[1]);
    rotate_lanes(p, q2, ct[2], st[2]);
    rotate_lanes(p, q3, ct[3], st[3]);
    transpose4(q0, q1, q2, q3);
    _mm256_storeu_pd(rows[0] + t, q0);
    _mm256_storeu_pd(rows[1] + t, q1);
    _mm256_storeu_pd(rows[2] + t, q2);
    _mm256_storeu_pd(rows[3] + t, q3);
}

// One chain along eight rows, two groups of four in the lanes of two
// vectors, so that the two groups' latencies overlap.
__attribute__((target("avx2"))) void rotate_along_eight(double* const* x, std::size_t count,
                                                        const double* c, const double* s) {
    double* const* ga = x;
    double* const* gb = x + 4;
    // p starts as position 0 of each row. From then on it holds the one position whose value in
    // memory is out of date; the next tile starts reading one place further on, so that old value
    // is never used.
    __m256d pa = gather4(ga, 0);
    __m256d pb = gather4(gb, 0);
    std::size_t t = 0;
    // For count = 10 the tiles start at 0 and 4, the loop below takes rotations 8 and 9 singly,
    // and the carried values go to position 10.
    for (; t + 4 <= count; t += 4) {
        const __m256d ct[4] = {_mm256_set1_pd(c[t]), _mm256_set1_pd(c[t + 1]),
                               _mm256_set1_pd(c[t + 2]), _mm256_set1_pd(c[t + 3])};
        const __m256d st[4] = {_mm256_set1_pd(s[t]), _mm256_set1_pd(s[t + 1]),
                               _mm256_set1_pd(s[t + 2]), _mm256_set1_pd(s[t + 3])};
        rotate_tile(ga, t, ct, st, pa);
        rotate_tile(gb, t, ct, st, pb);
    }
    for (; t < count; ++t) {
        const __m256d ct = _mm256_set1_pd(c[t]);
        const __m256d st = _mm256_set1_pd(s[t]);
        __m256d qa = gather4(ga, t + 1);
        __m256d qb = gather4(gb, t + 1);
        rotate_lanes(pa, qa, ct, st);
        rotate_lanes(pb, qb, ct, st);
        scatter4(ga, t, qa);
        scatter4(gb, t, qb);
    }
    // With count == 0 both loops are skipped and this would write position 0 back unchanged; the
    // caller leaves such chains out before it gets here.
    scatter4(ga, count, pa);
    scatter4(gb, count, pb);
}

__attribute__((target("avx2"))) void rotate_along_rows_avx2(
    double* const* rows, std::size_t row_count, const RotationChain* chains,
    std::size_t chain_count, const double* c, const double* s) {
    constexpr std::size_t kRows = 8;
    std::size_t row = 0;
    for (; row + kRows <= row_count; row += kRows) {
        std::size_t offset = 0;
        for (std::size_t h = 0; h < chain_count; ++h) {
            const std::size_t first = chains[h].first;
            const std::size_t count = chains[h].count;
            if (count != 0) {
                // The pointers are moved to the chain's first position, so rotate_along_eight
                // counts from 0 in the rows as well as in c and s.
                double* x[kRows];
                for (std::size_t q = 0; q < kRows; ++q) x[q] = rows[row + q] + first;
                rotate_along_eight(x, count, c + offset, s + offset);
            }
            offset += count;
        }
    }
    // The remaining rows, seven at most, run in code compiled for the baseline, so the upper
    // halves are cleared first. That code restarts its own coefficient offset at 0 for those rows.
    _mm256_zeroupper();
    rotate_along_rows_from(rows, row, row_count, chains, chain_count, c, s);
}

// The sums of 4 * kGroups rows, one row to a lane of kGroups accumulators:
// each lane adds its products in increasing t, as the scalar sum does, and
// the groups' additions overlap.  Four positions of four rows are read at
// a time and turned so that a vector holds one position of four rows.
template <std::size_t kGroups>
LACUNA_AVX2_INLINE void dot_products_lanes(const double* const* rows, std::size_t offset,
                                           const double* x, std::size_t count,
                                           double* sums) {
    // Lane r of acc[g] belongs to row 4 * g + r from start to end. No sum is split over several
    // lanes, so nothing has to be added together at the end, which would round differently from
    // the scalar loop.
    __m256d acc[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) acc[g] = _mm256_setzero_pd();
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) {
        const __m256d x0 = _mm256_set1_pd(x[t]);
        const __m256d x1 = _mm256_set1_pd(x[t + 1]);
        const __m256d x2 = _mm256_set1_pd(x[t + 2]);
        const __m256d x3 = _mm256_set1_pd(x[t + 3]);
#pragma GCC unroll 4
        for (std::size_t g = 0; g < kGroups; ++g) {
            const double* const* group = rows + 4 * g;
            __m256d a0 = _mm256_loadu_pd(group[0] + offset + t);
            __m256d a1 = _mm256_loadu_pd(group[1] + offset + t);
            __m256d a2 = _mm256_loadu_pd(group[2] + offset + t);
            __m256d a3 = _mm256_loadu_pd(group[3] + offset + t);
            transpose4(a0, a1, a2, a3);
            // These four additions depend on each other and stay in this order. Adding a0 * x0 +
            // a1 * x1 first would shorten the chain but change the rounding; the time is won back
            // by the other groups, whose additions do not wait for this one.
            acc[g] = _mm256_add_pd(acc[g], _mm256_mul_pd(a0, x0));
            acc[g] = _mm256_add_pd(acc[g], _mm256_mul_pd(a1, x1));
            acc[g] = _mm256_add_pd(acc[g], _mm256_mul_pd(a2, x2));
            acc[g] = _mm256_add_pd(acc[g], _mm256_mul_pd(a3, x3));
        }
    }
    // With count = 6 one block covers positions 0 to 3, and positions 4 and 5 are collected here
    // element by element, row r again in lane r.
    for (; t < count; ++t) {
        const __m256d xt = _mm256_set1_pd(x[t]);
#pragma GCC unroll 4
        for (std::size_t g = 0; g < kGroups; ++g) {
            const double* const* group = rows + 4 * g;
            const __m256d a = _mm256_set_pd(group[3][offset + t], group[2][offset + t],
                                            group[1][offset + t], group[0][offset + t]);
            acc[g] = _mm256_add_pd(acc[g], _mm256_mul_pd(a, xt));
        }
    }
    for (std::size_t g = 0; g < kGroups; ++g) _mm256_storeu_pd(sums + 4 * g, acc[g]);
}

__attribute__((target("avx2"))) void dot_products_avx2(const double* const* rows,
                                                       std::size_t row_count,
                                                       std::size_t offset, const double* x,
                                                       std::size_t count, double* sums) {
    std::size_t q = 0;
    for (; q + 16 <= row_count; q += 16) {
        dot_products_lanes<4>(rows + q, offset, x, count, sums + q);
    }
    // The last rows, fewer than sixteen, go in lanes too, the missing rows
    // standing in as copies of the first one: a sum left to one chain would
    // wait on every addition in turn.
    const std::size_t left = row_count - q;
    if (left != 0) {
        // Rounds the rows left up to a width for which there are whole groups of four: 3 becomes
        // 4, 5 becomes 8, and 9 or 15 become 16.
        const std::size_t width = left > 8 ? 16 : left > 4 ? 8 : 4;
        const double* padded[16];
        double padded_sums[16];
        // Padding repeats the pointer of row q, which is known to be readable, so the spare lanes
        // read valid memory. Only the first width entries are set, and the kernel chosen below
        // reads no more than those.
        for (std::size_t r = 0; r < width; ++r) padded[r] = rows[q + (r < left ? r : 0)];
        if (width == 16) {
            dot_products_lanes<4>(padded, offset, x, count, padded_sums);
        } else if (width == 8) {
            dot_products_lanes<2>(padded, offset, x, count, padded_sums);
        } else {
            dot_products_lanes<1>(padded, offset, x, count, padded_sums);
        }
        // The kernel writes width sums into the local array and only the real ones are copied.
        // Writing straight to sums + q would run past row_count entries whenever rows were padded.
        for (std::size_t r = 0; r < left; ++r) sums[q + r] = padded_sums[r];
    }
    _mm256_zeroupper();
}

// ------------------------------------------------------------ AVX-512
// Compiled for AVX-512F; products and sums stay separate instructions
// (the build never contracts them into fused ones).

#define LACUNA_AVX512_INLINE __attribute__((target("avx512f"), always_inline)) inline

__attribute__((target("avx512f"))) void add_scaled_avx512(double* y, const double* x,
                                                          double a, std::size_t count) {
    const __m512d factor = _mm512_set1_pd(a);
    std::size_t t = 0;
    // Up to y's next cache line first: a full-width access to y then
    // never spans two lines (nor to x, where the rows share y's alignment).
    const std::size_t into = (reinterpret_cast<std::uintptr_t>(y) / sizeof(double)) % 8;
    // into is the number of doubles past a 64-byte boundary. For into = 3 the mask is (1 << 5) -
    // 1, five elements are done and t is 5. Masked loads do not touch the elements left out, and
    // the masked store keeps y's others as they were. With count >= 8 the head, seven elements at
    // most, lies inside the array.
    if (into != 0 && count >= 8) {
        const __mmask8 head = static_cast<__mmask8>((1u << (8 - into)) - 1);
        const __m512d product = _mm512_mul_pd(_mm512_maskz_loadu_pd(head, x), factor);
        _mm512_mask_storeu_pd(y, head, _mm512_add_pd(_mm512_maskz_loadu_pd(head, y), product));
        t = 8 - into;
    }
    for (; t + 8 <= count; t += 8) {
        const __m512d product = _mm512_mul_pd(_mm512_loadu_pd(x + t), factor);
        _mm512_storeu_pd(y + t, _mm512_add_pd(_mm512_loadu_pd(y + t), product));
    }
    // Here count - t is between 1 and 7, so the mask fits its eight bits: three elements left give
    // binary 111. Runs shorter than eight skip both steps above and are done entirely by this one
    // masked step.
    if (t < count) {
        const __mmask8 left = static_cast<__mmask8>((1u << (count - t)) - 1);
        const __m512d product = _mm512_mul_pd(_mm512_maskz_loadu_pd(left, x + t), factor);
        _mm512_mask_storeu_pd(y + t, left,
                              _mm512_add_pd(_mm512_maskz_loadu_pd(left, y + t), product));
    }
    _mm256_zeroupper();
}

__attribute__((target("avx512f"))) void divide_avx512(double* y, double a, std::size_t count) {
    const __m512d divisor = _mm512_set1_pd(a);
    std::size_t t = 0;
    for (; t + 8 <= count; t += 8) {
        _mm512_storeu_pd(y + t, _mm512_div_pd(_mm512_loadu_pd(y + t), divisor));
    }
    // Unlike the scaled addition, the division has no aligned head and finishes up to seven
    // elements in a scalar loop, so the clearing comes before that loop.
    _mm256_zeroupper();
    for (; t < count; ++t) y[t] /= a;
}

namespace avx512_lanes {
// Eight-wide counterpart of the AVX2 type with the same members, so the three included bodies
// compile unchanged. kWidth has to match V, since it is the number of doubles one load or store
// covers.
struct Lanes {
    using V = __m512d;
    static constexpr std::size_t kWidth = 8;
    LACUNA_AVX512_INLINE static V load(const double* p) { return _mm512_loadu_pd(p); }
    LACUNA_AVX512_INLINE static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    LACUNA_AVX512_INLINE static V splat(double a) { return _mm512_set1_pd(a); }
    LACUNA_AVX512_INLINE static void rotate(V& p, V& q, V ct, V st) {
        // As in the narrower forms, out holds the first result until the old p and q have both
        // been used for the second.
        const V out = _mm512_add_pd(_mm512_mul_pd(p, ct), _mm512_mul_pd(q, st));
        p = _mm512_sub_pd(_mm512_mul_pd(q, ct), _mm512_mul_pd(p, st));
        q = out;
    }
    LACUNA_AVX512_INLINE static V add(V a, V b) { return _mm512_add_pd(a, b); }
    LACUNA_AVX512_INLINE static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    LACUNA_AVX512_INLINE static void finish() { _mm256_zeroupper(); }
    static void add_scaled(double* y, const double* x, double a, std::size_t count) {
        add_scaled_avx512(y, x, a, count);
    }
};
#define LACUNA_LANES __attribute__((target("avx512f")))
#include "pca/rotate_across_body.inc"
#include "pca/add_scaled_rows_body.inc"
#include "pca/add_then_sum_rows_body.inc"
#undef LACUNA_LANES
}  // namespace avx512_lanes

// GCC 12's AVX-512 intrinsics pass an undefined vector as the merge source
// they never use, which -Wmaybe-uninitialized (and, once inlined into a
// lambda, -Wuninitialized) takes for a real read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// Positions at .. at + 3 of row q, then of row q + 4.
LACUNA_AVX512_INLINE __m512d rows_and_fourth_after(const double* const* group, std::size_t q,
                                                   std::size_t at) {
    // The zero-extending cast gives the upper half a defined value before row q + 4 is inserted
    // there. Pairing rows four apart puts rows 0 to 3 in the lower halves and 4 to 7 in the upper,
    // so the later steps need not move anything between halves.
    return _mm512_insertf64x4(_mm512_zextpd256_pd512(_mm256_loadu_pd(group[q] + at)),
                              _mm256_loadu_pd(group[q + 4] + at), 1);
}

// The sums of 8 * kGroups rows, one row to a lane of kGroups accumulators,
// each lane adding its products in increasing t as the scalar sum does.
// Four positions of rows q and q + 4 share a vector; two unpacks and two
// permutes per four such vectors then give one position of eight rows to
// a vector.
template <std::size_t kGroups>
LACUNA_AVX512_INLINE void dot_products_lanes8(const double* const* rows, std::size_t offset,
                                              const double* x, std::size_t count,
                                              double* sums) {
    // Elements of (first, second): 0-7 the first's, 8-15 the second's.
    const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    // The arguments run from the highest element down. Read from the right, even picks 0, 1, 8, 9,
    // 4, 5, 12, 13 and odd picks 2, 3, 10, 11, 6, 7, 14, 15.
    const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    __m512d acc[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) acc[g] = _mm512_setzero_pd();
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) {
        const __m512d x0 = _mm512_set1_pd(x[t]);
        const __m512d x1 = _mm512_set1_pd(x[t + 1]);
        const __m512d x2 = _mm512_set1_pd(x[t + 2]);
        const __m512d x3 = _mm512_set1_pd(x[t + 3]);
#pragma GCC unroll 4
        for (std::size_t g = 0; g < kGroups; ++g) {
            const double* const* group = rows + 8 * g;
            const std::size_t at = offset + t;
            const __m512d a0 = rows_and_fourth_after(group, 0, at);
            const __m512d a1 = rows_and_fourth_after(group, 1, at);
            const __m512d a2 = rows_and_fourth_after(group, 2, at);
            const __m512d a3 = rows_and_fourth_after(group, 3, at);
            // Unpacking interleaves pairs: u0 holds position 0 of rows 0 and 1, position 2 of rows
            // 0 and 1, then the same for rows 4 and 5; u2 holds rows 2, 3, 6 and 7 likewise.
            // Picking with even from u0 and u2 gives position 0 of rows 0 to 7 in lane order, and
            // odd gives position 2. u1 and u3 hold positions 1 and 3.
            const __m512d u0 = _mm512_unpacklo_pd(a0, a1);
            const __m512d u1 = _mm512_unpackhi_pd(a0, a1);
            const __m512d u2 = _mm512_unpacklo_pd(a2, a3);
            const __m512d u3 = _mm512_unpackhi_pd(a2, a3);
            // The sources alternate between u0 and u1 so that the positions are added as t, t + 1,
            // t + 2, t + 3. Using u0 for both of its positions first would add t + 2 before t + 1
            // and change the rounding.
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(_mm512_permutex2var_pd(u0, even, u2), x0));
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(_mm512_permutex2var_pd(u1, even, u3), x1));
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(_mm512_permutex2var_pd(u0, odd, u2), x2));
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(_mm512_permutex2var_pd(u1, odd, u3), x3));
        }
    }
    for (; t < count; ++t) {
        const __m512d xt = _mm512_set1_pd(x[t]);
        for (std::size_t g = 0; g < kGroups; ++g) {
            const double* const* group = rows + 8 * g;
            const std::size_t at = offset + t;
            const __m512d a = _mm512_set_pd(group[7][at], group[6][at], group[5][at], group[4][at],
                                            group[3][at], group[2][at], group[1][at], group[0][at]);
            acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(a, xt));
        }
    }
    for (std::size_t g = 0; g < kGroups; ++g) _mm512_storeu_pd(sums + 8 * g, acc[g]);
}

__attribute__((target("avx512f"))) void dot_products_avx512(const double* const* rows,
                                                            std::size_t row_count,
                                                            std::size_t offset, const double* x,
                                                            std::size_t count, double* sums) {
    std::size_t q = 0;
    for (; q + 16 <= row_count; q += 16) {
        dot_products_lanes8<2>(rows + q, offset, x, count, sums + q);
    }
    // The last rows, fewer than sixteen, in lanes too, the missing rows
    // standing in as copies of the first one.
    const std::size_t left = row_count - q;
    if (left != 0) {
        const double* padded[16];
        double padded_sums[16];
        // The narrowest kernel here takes eight rows, so a single row left over is computed along
        // with seven copies of itself, and 9 to 15 rows are filled up to 16.
        const std::size_t width = left > 8 ? 16 : 8;
        for (std::size_t r = 0; r < width; ++r) padded[r] = rows[q + (r < left ? r : 0)];
        if (width == 16) {
            dot_products_lanes8<2>(padded, offset, x, count, padded_sums);
        } else {
            dot_products_lanes8<1>(padded, offset, x, count, padded_sums);
        }
        for (std::size_t r = 0; r < left; ++r) sums[q + r] = padded_sums[r];
    }
    _mm256_zeroupper();
}

// The eight rows of r with their eight positions turned into eight
// positions of eight rows: out[p] holds position p, row k in lane k.
LACUNA_AVX512_INLINE void transpose8(const __m512d r[8], __m512d out[8]) {
    // All of r goes into t before out is first written. Each unpack pairs two rows, so every
    // 128-bit block of t holds one position of rows k and k + 1.
    __m512d t[8];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 8; k += 2) {
        t[k] = _mm512_unpacklo_pd(r[k], r[k + 1]);      // positions 0 2 4 6 of rows k, k+1
        t[k + 1] = _mm512_unpackhi_pd(r[k], r[k + 1]);  // positions 1 3 5 7
    }
    // Rows 0-3 (then 4-7), positions {0, 4}, {2, 6}, {1, 5}, {3, 7}.
    const __m512d u0 = _mm512_shuffle_f64x2(t[0], t[2], 0x88);
    // The selector 0x88 takes blocks 0 and 2 of each operand, 0xDD blocks 1 and 3. So u0 holds
    // position 0 of rows 0 and 1, position 4 of rows 0 and 1, then the same for rows 2 and 3.
    const __m512d u1 = _mm512_shuffle_f64x2(t[0], t[2], 0xDD);
    const __m512d u2 = _mm512_shuffle_f64x2(t[1], t[3], 0x88);
    const __m512d u3 = _mm512_shuffle_f64x2(t[1], t[3], 0xDD);
    const __m512d u4 = _mm512_shuffle_f64x2(t[4], t[6], 0x88);
    const __m512d u5 = _mm512_shuffle_f64x2(t[4], t[6], 0xDD);
    const __m512d u6 = _mm512_shuffle_f64x2(t[5], t[7], 0x88);
    const __m512d u7 = _mm512_shuffle_f64x2(t[5], t[7], 0xDD);
    // Blocks 0 and 2 of u0 are position 0 of rows 0 to 3, and those of u4 position 0 of rows 4 to
    // 7. The other blocks of the same pair give position 4, which is why the outputs are filled in
    // steps of four.
    out[0] = _mm512_shuffle_f64x2(u0, u4, 0x88);
    out[4] = _mm512_shuffle_f64x2(u0, u4, 0xDD);
    out[2] = _mm512_shuffle_f64x2(u1, u5, 0x88);
    out[6] = _mm512_shuffle_f64x2(u1, u5, 0xDD);
    out[1] = _mm512_shuffle_f64x2(u2, u6, 0x88);
    out[5] = _mm512_shuffle_f64x2(u2, u6, 0xDD);
    out[3] = _mm512_shuffle_f64x2(u3, u7, 0x88);
    out[7] = _mm512_shuffle_f64x2(u3, u7, 0xDD);
}

// add_then_dot on 8 * kGroups rows: eight positions of each row are
// updated and stored, then turned so that one row sits in each lane of
// kGroups accumulators, which add the positions in increasing order.
template <std::size_t kGroups>
LACUNA_AVX512_INLINE void add_then_dot_lanes8(double* const* rows, std::size_t offset,
                                              const double* column, const double* f,
                                              const double* next, std::size_t count,
                                              double* sums) {
    __m512d acc[kGroups];
    __m512d factor[8 * kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) acc[g] = _mm512_setzero_pd();
    for (std::size_t q = 0; q < 8 * kGroups; ++q) factor[q] = _mm512_set1_pd(f[q]);
    std::size_t t = 0;
    for (; t + 8 <= count; t += 8) {
        // The piece of column is loaded once and used for all the rows. It is read before any row
        // is stored in this step.
        const __m512d held = _mm512_loadu_pd(column + t);
#pragma GCC unroll 2
        for (std::size_t g = 0; g < kGroups; ++g) {
            __m512d v[8];
            __m512d turned[8];
#pragma GCC unroll 8
            for (std::size_t k = 0; k < 8; ++k) {
                double* x = rows[8 * g + k] + offset + t;
                // The updated values are stored and also kept in v, so the sum below uses them
                // without a second load; this saves one of the two passes over the rows that
                // add_then_dot_in_turn makes.
                v[k] = _mm512_add_pd(_mm512_loadu_pd(x), _mm512_mul_pd(held, factor[8 * g + k]));
                _mm512_storeu_pd(x, v[k]);
            }
            transpose8(v, turned);
#pragma GCC unroll 8
            // The positions are added one vector at a time in increasing p, so lane k collects the
            // sum for row 8 * g + k in the order the scalar loop would use.
            for (std::size_t p = 0; p < 8; ++p) {
                const __m512d weight = _mm512_set1_pd(next[t + p]);
                acc[g] = _mm512_add_pd(acc[g], _mm512_mul_pd(turned[p], weight));
            }
        }
    }
    // The partial sums are written out so that the scalar loop can carry each one on. With count =
    // 19, t is 16 here, and positions 16, 17 and 18 are updated and added to the same running sum,
    // which keeps the order of additions.
    for (std::size_t g = 0; g < kGroups; ++g) _mm512_storeu_pd(sums + 8 * g, acc[g]);
    for (std::size_t q = 0; q < 8 * kGroups; ++q) {
        double* x = rows[q] + offset;
        double sum = sums[q];
        for (std::size_t r = t; r < count; ++r) {
            x[r] += column[r] * f[q];
            sum += x[r] * next[r];
        }
        sums[q] = sum;
    }
}

__attribute__((target("avx512f"))) void transpose_block_avx512(double* const* from,
                                                               std::size_t from_offset,
                                                               std::size_t count,
                                                               double* const* to,
                                                               std::size_t to_offset,
                                                               std::size_t width) {
    transpose_block_lanes<8>(
        from, from_offset, count, to, to_offset, width,
        [](double* const* f, std::size_t at, std::size_t k, double* const* t, std::size_t to_at)
            __attribute__((target("avx512f"))) {
                __m512d r[8];
                __m512d turned[8];
                // Eight full rows are read before the first store. Element p of row k + q goes to
                // row p of the target at to_at + q.
                for (std::size_t q = 0; q < 8; ++q) r[q] = _mm512_loadu_pd(f[k + q] + at);
                transpose8(r, turned);
                for (std::size_t q = 0; q < 8; ++q) _mm512_storeu_pd(t[q] + to_at, turned[q]);
            });
    _mm256_zeroupper();
}

__attribute__((target("avx512f"))) void add_then_dot_avx512(double* const* rows,
                                                            std::size_t row_count,
                                                            std::size_t offset,
                                                            const double* column, const double* f,
                                                            const double* next, std::size_t count,
                                                            double* sums) {
    // 29 rows go as one group of 16, one of 8 and 5 left over. rows, f and sums move forward
    // together by q, so each row keeps its own factor and its own place in sums.
    std::size_t q = 0;
    for (; q + 16 <= row_count; q += 16) {
        add_then_dot_lanes8<2>(rows + q, offset, column, f + q, next, count, sums + q);
    }
    for (; q + 8 <= row_count; q += 8) {
        add_then_dot_lanes8<1>(rows + q, offset, column, f + q, next, count, sums + q);
    }
    _mm256_zeroupper();
    // Fewer than eight rows are left. They are first all updated and then summed in a second pass,
    // where dot_products_avx512 pads them up to eight lanes. f is indexed by the absolute row r,
    // while the dot products get pointers already moved by q.
    if (q < row_count) {
        for (std::size_t r = q; r < row_count; ++r) {
            add_scaled_avx512(rows[r] + offset, column, f[r], count);
        }
        dot_products_avx512(rows + q, row_count - q, offset, next, count, sums + q);
    }
}

#pragma GCC diagnostic pop

#undef LACUNA_AVX512_INLINE

#undef LACUNA_AVX2_INLINE

#endif  // LACUNA_ROW_KERNELS_X86

// The entries are positional and must follow the order of the fields in RowKernels. As constexpr
// objects the tables are initialised at compile time, so they can be used even while other static
// objects are being constructed. The combined kernel takes its two parts as template arguments and
// calls them directly, not through the table.
constexpr RowKernels kScalar{add_scaled_scalar,
                             divide_scalar,
                             add_scaled_rows_scalar,
                             add_then_sum_rows_scalar,
                             dot_products_scalar,
                             add_then_dot_in_turn<add_scaled_scalar, dot_products_scalar>,
                             transpose_block_scalar,
                             rotate_across_rows_scalar,
                             rotate_along_rows_scalar};
#ifdef LACUNA_ROW_KERNELS_X86
// Only the scaled addition, the division and the rotations across rows have a two-wide form; the
// other entries are the scalar kernels, and the combined one pairs the SSE2 addition with the
// scalar sums.
constexpr RowKernels kSse2{add_scaled_sse2,
                           divide_sse2,
                           add_scaled_rows_scalar,
                           add_then_sum_rows_scalar,
                           dot_products_scalar,
                           add_then_dot_in_turn<add_scaled_sse2, dot_products_scalar>,
                           transpose_block_scalar,
                           sse2_lanes::rotate_across_rows,
                           rotate_along_rows_scalar};
// The combined kernel still makes two passes here, over the AVX2 addition and the AVX2 dot
// products.
constexpr RowKernels kAvx2{add_scaled_avx2,
                           divide_avx2,
                           avx2_lanes::add_scaled_rows,
                           avx2_lanes::add_then_sum_rows,
                           dot_products_avx2,
                           add_then_dot_in_turn<add_scaled_avx2, dot_products_avx2>,
                           transpose_block_avx2,
                           avx2_lanes::rotate_across_rows,
                           rotate_along_rows_avx2};
// The sums across rows and the rotations along rows keep their AVX2 form:
// they turn four rows at a time through the lanes, which eight-wide lanes
// would not make cheaper.
constexpr RowKernels kAvx512{add_scaled_avx512,
                             divide_avx512,
                             avx512_lanes::add_scaled_rows,
                             avx512_lanes::add_then_sum_rows,
                             dot_products_avx512,
                             add_then_dot_avx512,
                             transpose_block_avx512,
                             avx512_lanes::rotate_across_rows,
                             rotate_along_rows_avx2};
#endif

}  // namespace

// Without the x86 kernels the plain set is the only one that has a table, so it alone counts as
// available, whatever the processor offers.
bool row_kernel_set_available(RowKernelSet set) {
#ifdef LACUNA_ROW_KERNELS_X86
    return instruction_set_available(set);
#else
    return set == RowKernelSet::plain;
#endif
}

RowKernelSet best_row_kernel_set() {
#ifdef LACUNA_ROW_KERNELS_X86
    return widest_available(RowKernelSet::avx512);
#else
    return RowKernelSet::plain;
#endif
}

// The switch is on the result of widest_available, not on set itself, so the table can differ from
// the one asked for. plain breaks out to the common return, which also serves builds without the
// x86 kernels. The reference is to a constant with static lifetime, so callers may keep it.
const RowKernels& row_kernels(RowKernelSet set) {
#ifdef LACUNA_ROW_KERNELS_X86
    switch (widest_available(set)) {
        case RowKernelSet::avx512: return kAvx512;
        case RowKernelSet::avx2: return kAvx2;
        case RowKernelSet::sse2: return kSse2;
        case RowKernelSet::plain: break;
    }
#else
    (void)set;
#endif
    return kScalar;
}

// Adds the products strictly from the first to the last, starting at 0.0, which is also the result
// for count == 0. The multi-row kernels reproduce this order, so changing it here would make
// single rows round differently from grouped ones.
double dot_product(const double* a, const double* b, std::size_t count) {
    double sum = 0.0;
    for (std::size_t t = 0; t < count; ++t) sum += a[t] * b[t];
    return sum;
}

}  // namespace lacuna
