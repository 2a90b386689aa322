#include "numeric/rank_sets.h"

#include <bit>

#include "numeric/distance_finish.h"

namespace lacuna {

void build_rank_sets(const int* sorted, int count, const double* key,
                     std::size_t key_stride, int n, std::uint64_t* sets) {
    std::uint64_t* const below = sets + 1;
    std::uint64_t* const equal = sets + 1 + n;
    std::uint64_t present = 0;
    std::uint64_t lower = 0;  // the features of the runs passed so far
    int q = 0;
    while (q < count) {
        const double v = key[static_cast<std::size_t>(sorted[q]) * key_stride];
        std::uint64_t run = 0;
        int end = q;
        while (end < count && key[static_cast<std::size_t>(sorted[end]) * key_stride] == v) {
            run |= std::uint64_t{1} << sorted[end];
            ++end;
        }
        for (int t = q; t < end; ++t) {
            below[sorted[t]] = lower;
            equal[sorted[t]] = run;
        }
        lower |= run;
        present |= run;
        q = end;
    }
    sets[0] = present;
}

namespace {

// Twice the rank of feature f over the shared set: 2 |below| + |equal| - 1.
template <class Count>
[[gnu::always_inline]] inline double spearman_body(const std::uint64_t* x,
                                                   const std::uint64_t* y, int n,
                                                   Count count) {
    const std::uint64_t shared = x[0] & y[0];
    if (shared == 0) return 0.0;
    const std::uint64_t* const x_below = x + 1;
    const std::uint64_t* const x_equal = x + 1 + n;
    const std::uint64_t* const y_below = y + 1;
    const std::uint64_t* const y_equal = y + 1 + n;
    std::int64_t sxx = 0, syy = 0, sxy = 0;  // four times the sums
    for (std::uint64_t rest = shared; rest != 0; rest &= rest - 1) {
        const int f = std::countr_zero(rest);
        const std::int64_t rx =
            2 * count(x_below[f] & shared) + count(x_equal[f] & shared) - 1;
        const std::int64_t ry =
            2 * count(y_below[f] & shared) + count(y_equal[f] & shared) - 1;
        sxx += rx * rx;
        syy += ry * ry;
        sxy += ry * rx;
    }
    const int m = count(shared);
    return spearman_from(static_cast<double>(sxx) * 0.25, static_cast<double>(syy) * 0.25,
                         static_cast<double>(sxy) * 0.25, m);
}

// Inlined into each variant, so that the count compiles to the variant's
// instructions.
struct PortableCount {
    [[gnu::always_inline]] int operator()(std::uint64_t w) const { return std::popcount(w); }
};

#if defined(__x86_64__) || defined(__i386__)
#define LACUNA_POPCNT __attribute__((target("popcnt")))
#else
#define LACUNA_POPCNT
#endif

}  // namespace

double spearman_from_rank_sets_portable(const std::uint64_t* x, const std::uint64_t* y,
                                        int n) {
    return spearman_body(x, y, n, PortableCount{});
}

LACUNA_POPCNT double spearman_from_rank_sets_popcnt(const std::uint64_t* x,
                                                    const std::uint64_t* y, int n) {
    return spearman_body(x, y, n, PortableCount{});
}

bool popcnt_available() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool available = __builtin_cpu_supports("popcnt");
    return available;
#else
    return false;
#endif
}

double spearman_from_rank_sets(const std::uint64_t* x, const std::uint64_t* y, int n) {
    return popcnt_available() ? spearman_from_rank_sets_popcnt(x, y, n)
                              : spearman_from_rank_sets_portable(x, y, n);
}

}  // namespace lacuna
