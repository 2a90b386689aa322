#include "partition/step_total.h"

#include <cfloat>
#include <cmath>

namespace lacuna {

StepTotal StepTotal::estimated(const double* terms, int count) {
    TotalEstimate sums;
    for (int i = 0; i < count; ++i) sums.add(terms[i]);
    return estimated(terms, count, sums);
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
