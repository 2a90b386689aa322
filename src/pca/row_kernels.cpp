#include "pca/row_kernels.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define LACUNA_ROW_KERNELS_X86 1
#include <immintrin.h>
#endif

namespace lacuna {
namespace {

// ------------------------------------------------------------ scalar

void add_scaled_scalar(double* y, const double* x, double a, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) y[t] += x[t] * a;
}

// One position of a chain of rotations across rows.
inline void rotate_across_at(double* const* rows, std::size_t rotation_count,
                             const double* c, const double* s, std::size_t r) {
    double p = rows[0][r];
    for (std::size_t t = 0; t < rotation_count; ++t) {
        const double q = rows[t + 1][r];
        rows[t][r] = p * c[t] + q * s[t];
        p = q * c[t] - p * s[t];
    }
    rows[rotation_count][r] = p;
}

void rotate_across_rows_scalar(double* const* rows, std::size_t rotation_count,
                               const double* c, const double* s,
                               std::size_t begin, std::size_t end) {
    if (rotation_count == 0) return;
    for (std::size_t r = begin; r < end; ++r) rotate_across_at(rows, rotation_count, c, s, r);
}

#ifdef LACUNA_ROW_KERNELS_X86

// -------------------------------------------------------------- SSE2

void add_scaled_sse2(double* y, const double* x, double a, std::size_t count) {
    const __m128d factor = _mm_set1_pd(a);
    std::size_t t = 0;
    for (; t + 2 <= count; t += 2) {
        const __m128d product = _mm_mul_pd(_mm_loadu_pd(x + t), factor);
        _mm_storeu_pd(y + t, _mm_add_pd(_mm_loadu_pd(y + t), product));
    }
    for (; t < count; ++t) y[t] += x[t] * a;
}

// Positions in blocks of four vectors, so that four independent chains
// hide the latency of each rotation.
void rotate_across_rows_sse2(double* const* rows, std::size_t rotation_count,
                             const double* c, const double* s,
                             std::size_t begin, std::size_t end) {
    if (rotation_count == 0) return;
    constexpr std::size_t kBlock = 8;
    std::size_t r = begin;
    for (; r + kBlock <= end; r += kBlock) {
        __m128d p[4];
        for (int v = 0; v < 4; ++v) p[v] = _mm_loadu_pd(rows[0] + r + 2 * v);
        for (std::size_t t = 0; t < rotation_count; ++t) {
            const __m128d ct = _mm_set1_pd(c[t]);
            const __m128d st = _mm_set1_pd(s[t]);
            double* low = rows[t] + r;
            const double* high = rows[t + 1] + r;
            for (int v = 0; v < 4; ++v) {
                const __m128d q = _mm_loadu_pd(high + 2 * v);
                _mm_storeu_pd(low + 2 * v,
                              _mm_add_pd(_mm_mul_pd(p[v], ct), _mm_mul_pd(q, st)));
                p[v] = _mm_sub_pd(_mm_mul_pd(q, ct), _mm_mul_pd(p[v], st));
            }
        }
        for (int v = 0; v < 4; ++v) _mm_storeu_pd(rows[rotation_count] + r + 2 * v, p[v]);
    }
    for (; r < end; ++r) rotate_across_at(rows, rotation_count, c, s, r);
}

// -------------------------------------------------------------- AVX2
// Compiled for AVX2 only (no FMA: products and sums stay separate).

__attribute__((target("avx2"))) void add_scaled_avx2(double* y, const double* x,
                                                     double a, std::size_t count) {
    const __m256d factor = _mm256_set1_pd(a);
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) {
        const __m256d product = _mm256_mul_pd(_mm256_loadu_pd(x + t), factor);
        _mm256_storeu_pd(y + t, _mm256_add_pd(_mm256_loadu_pd(y + t), product));
    }
    for (; t < count; ++t) y[t] += x[t] * a;
}

__attribute__((target("avx2"))) void rotate_across_rows_avx2(
    double* const* rows, std::size_t rotation_count, const double* c, const double* s,
    std::size_t begin, std::size_t end) {
    if (rotation_count == 0) return;
    constexpr std::size_t kBlock = 16;
    std::size_t r = begin;
    for (; r + kBlock <= end; r += kBlock) {
        __m256d p[4];
        for (int v = 0; v < 4; ++v) p[v] = _mm256_loadu_pd(rows[0] + r + 4 * v);
        for (std::size_t t = 0; t < rotation_count; ++t) {
            const __m256d ct = _mm256_set1_pd(c[t]);
            const __m256d st = _mm256_set1_pd(s[t]);
            double* low = rows[t] + r;
            const double* high = rows[t + 1] + r;
            for (int v = 0; v < 4; ++v) {
                const __m256d q = _mm256_loadu_pd(high + 4 * v);
                _mm256_storeu_pd(low + 4 * v, _mm256_add_pd(_mm256_mul_pd(p[v], ct),
                                                            _mm256_mul_pd(q, st)));
                p[v] = _mm256_sub_pd(_mm256_mul_pd(q, ct), _mm256_mul_pd(p[v], st));
            }
        }
        for (int v = 0; v < 4; ++v) _mm256_storeu_pd(rows[rotation_count] + r + 4 * v, p[v]);
    }
    for (; r < end; ++r) rotate_across_at(rows, rotation_count, c, s, r);
}

bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif  // LACUNA_ROW_KERNELS_X86

constexpr RowKernels kScalar{add_scaled_scalar, rotate_across_rows_scalar};
#ifdef LACUNA_ROW_KERNELS_X86
constexpr RowKernels kSse2{add_scaled_sse2, rotate_across_rows_sse2};
constexpr RowKernels kAvx2{add_scaled_avx2, rotate_across_rows_avx2};
#endif

}  // namespace

bool row_kernel_set_available(RowKernelSet set) {
    switch (set) {
        case RowKernelSet::scalar:
            return true;
#ifdef LACUNA_ROW_KERNELS_X86
        case RowKernelSet::sse2:
            return true;
        case RowKernelSet::avx2: {
            static const bool has_avx2 = processor_has_avx2();
            return has_avx2;
        }
#else
        default:
            return false;
#endif
    }
    return false;
}

RowKernelSet best_row_kernel_set() {
    if (row_kernel_set_available(RowKernelSet::avx2)) return RowKernelSet::avx2;
    if (row_kernel_set_available(RowKernelSet::sse2)) return RowKernelSet::sse2;
    return RowKernelSet::scalar;
}

const RowKernels& row_kernels(RowKernelSet set) {
#ifdef LACUNA_ROW_KERNELS_X86
    if (set == RowKernelSet::avx2 && row_kernel_set_available(set)) return kAvx2;
    if (set != RowKernelSet::scalar) return kSse2;
#else
    (void)set;
#endif
    return kScalar;
}

void rotate_along_rows(double* const* rows, std::size_t row_count, std::size_t first,
                       std::size_t rotation_count, const double* c, const double* s) {
    if (rotation_count == 0) return;
    std::size_t r = 0;
    for (; r + 4 <= row_count; r += 4) {
        double* x0 = rows[r] + first;
        double* x1 = rows[r + 1] + first;
        double* x2 = rows[r + 2] + first;
        double* x3 = rows[r + 3] + first;
        double p0 = x0[0], p1 = x1[0], p2 = x2[0], p3 = x3[0];
        for (std::size_t t = 0; t < rotation_count; ++t) {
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
        x0[rotation_count] = p0;
        x1[rotation_count] = p1;
        x2[rotation_count] = p2;
        x3[rotation_count] = p3;
    }
    for (; r < row_count; ++r) {
        double* x = rows[r] + first;
        double p = x[0];
        for (std::size_t t = 0; t < rotation_count; ++t) {
            const double q = x[t + 1];
            x[t] = p * c[t] + q * s[t];
            p = q * c[t] - p * s[t];
        }
        x[rotation_count] = p;
    }
}

void four_dot_products(const double* const rows[4], const double* x,
                       std::size_t count, double sums[4]) {
    const double* a = rows[0];
    const double* b = rows[1];
    const double* c = rows[2];
    const double* d = rows[3];
    double sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
    for (std::size_t t = 0; t < count; ++t) {
        const double v = x[t];
        sa += a[t] * v;
        sb += b[t] * v;
        sc += c[t] * v;
        sd += d[t] * v;
    }
    sums[0] = sa;
    sums[1] = sb;
    sums[2] = sc;
    sums[3] = sd;
}

double dot_product(const double* a, const double* b, std::size_t count) {
    double sum = 0.0;
    for (std::size_t t = 0; t < count; ++t) sum += a[t] * b[t];
    return sum;
}

}  // namespace lacuna
