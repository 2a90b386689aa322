#include "partition/step_total.h"

#include <cfloat>
#include <cmath>

#include "numeric/lane_set.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lacuna {

namespace {

// Any grouping serves the estimate (the slack holds for every order).
TotalEstimate lane_sums(const double* terms, int count) {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    double size[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int l = 0; l < 4; ++l) {
            sum[l] += terms[i + l];
            size[l] += std::fabs(terms[i + l]);
        }
    }
    for (int l = 0; i < count; ++i, ++l) {
        sum[l] += terms[i];
        size[l] += std::fabs(terms[i]);
    }
    return {(sum[0] + sum[1]) + (sum[2] + sum[3]), (size[0] + size[1]) + (size[2] + size[3])};
}

#if defined(__x86_64__) && defined(__SSE2__)
__attribute__((target("avx2"))) TotalEstimate lane_sums_avx2(const double* terms, int count) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d sum[4], size[4];
    for (int b = 0; b < 4; ++b) sum[b] = size[b] = _mm256_setzero_pd();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        for (int b = 0; b < 4; ++b) {
            const __m256d t = _mm256_loadu_pd(terms + i + 4 * b);
            sum[b] = _mm256_add_pd(sum[b], t);
            size[b] = _mm256_add_pd(size[b], _mm256_andnot_pd(sign, t));
        }
    }
    const __m256d all_sum = _mm256_add_pd(_mm256_add_pd(sum[0], sum[1]), _mm256_add_pd(sum[2], sum[3]));
    const __m256d all_size = _mm256_add_pd(_mm256_add_pd(size[0], size[1]), _mm256_add_pd(size[2], size[3]));
    double s[4], m[4];
    _mm256_storeu_pd(s, all_sum);
    _mm256_storeu_pd(m, all_size);
    const TotalEstimate rest = lane_sums(terms + i, count - i);
    return {((s[0] + s[1]) + (s[2] + s[3])) + rest.sum,
            ((m[0] + m[1]) + (m[2] + m[3])) + rest.magnitude};
}
#endif

}  // namespace

StepTotal StepTotal::estimated(const double* terms, int count) {
#if defined(__x86_64__) && defined(__SSE2__)
    if (active_lane_set() == LaneSet::avx2) {
        return estimated(terms, count, lane_sums_avx2(terms, count));
    }
#endif
    return estimated(terms, count, lane_sums(terms, count));
}

StepTotal StepTotal::estimated(const double* terms, int count, const TotalEstimate& sums) {
    const double estimate = sums.sum;
    const double magnitude = sums.magnitude;
    // Any order of summing n terms is within gamma(n-1) * sum|t| of their
    // exact sum, gamma(n-1) < n * 2^-53 * (1 + 2^-20) for n < 2^31, and the
    // computed magnitude is within the same factor of sum|t|: two orders
    // lie less than n * 2^-52 * (1 + 2^-19) * magnitude apart.  Four times
    // that is slack / 2; |estimate| * 2^-49 more keeps the rounding of
    // estimate +- slack from reaching past it, and the absolute term covers
    // a product that underflows.
    const double slack = (magnitude * static_cast<double>(count) + std::fabs(estimate)) *
                             0x1p-49 +
                         1e-300;
    return StepTotal(estimate, slack, terms, count);
}

double StepTotal::exact() const {
    if (terms_ == nullptr) return estimate_;
    if (!resolved_) {
        double total = 0.0;
        for (int i = 0; i < count_; ++i) total = add_to_total(total, terms_[i]);
        exact_ = total;
        resolved_ = true;
    }
    return exact_;
}

bool StepTotal::bounded() const {
    return std::isfinite(estimate_) && std::isfinite(slack_) &&
           std::isfinite(estimate_ + slack_) && std::isfinite(estimate_ - slack_);
}

bool StepTotal::fell_below(const StepTotal& before) const {
    if (bounded() && before.bounded()) {
        if (estimate_ + slack_ < before.estimate_ - before.slack_) return true;
        if (estimate_ - slack_ >= before.estimate_ + before.slack_) return false;
    }
    // A NaN total compares as neither smaller nor larger: it does not fall.
    return exact() < before.exact();
}

}  // namespace lacuna
