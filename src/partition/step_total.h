// The total distance of a k-means or k-medians step: the distances the
// step's visits added, summed one after another in item order from +0.0.
//
// That sum is a chain of dependent additions, one per item, and most steps
// only need to know whether the total fell.  A sum of the same terms in
// independent lanes, with a bound on how far any two orders of summing
// them can lie apart, decides that nearly always; the in-order sum is
// formed only when the bound leaves the comparison open, or when the value
// itself is wanted.
//
// An item that added nothing holds +0.0 among the terms: a sum that starts
// at +0.0 is never -0.0 under rounding to nearest, so adding +0.0 leaves
// its bits as they are, and the in-order sum of the terms is the step's
// total bit for bit.
#pragma once

namespace lacuna {

// total + term as a sum in item order has it: once the total is NaN it
// stays that NaN, whichever operand the compiler puts first (an addition
// of two NaNs hands on one of them).
inline double add_to_total(double total, double term) {
    return total == total ? total + term : total;
}

// Sums of terms and of their magnitudes in any grouping, for an estimate.
struct TotalEstimate {
    double sum = 0.0;
    double magnitude = 0.0;
    void add(double term) {
        sum += term;
        magnitude += term < 0.0 ? -term : term;
    }
};

class StepTotal {
public:
    // A total known exactly.
    static StepTotal exactly(double total) { return StepTotal(total, 0.0, nullptr, 0); }
    // The total of terms[0 .. count-1], estimated; the terms must stay as
    // they are while the total may still be asked for.
    static StepTotal estimated(const double* terms, int count);
    // The same from sums of those terms gathered in any grouping.
    static StepTotal estimated(const double* terms, int count, const TotalEstimate& sums);

    // The in-order total.
    double exact() const;

    // True when this step's in-order total is below the one before.
    bool fell_below(const StepTotal& before) const;

private:
    StepTotal(double estimate, double slack, const double* terms, int count)
        : estimate_(estimate), slack_(slack), terms_(terms), count_(count) {}

    // Whether the estimate and its slack are finite numbers (a NaN or an
    // infinity among the terms leaves only the in-order sum).
    bool bounded() const;

    // |in-order total - estimate| <= slack / 2, and slack covers the
    // rounding of estimate +- slack.
    double estimate_;
    double slack_;
    const double* terms_;  // null: estimate_ is exact
    int count_;
    mutable bool resolved_ = false;
    mutable double exact_ = 0.0;
};

}  // namespace lacuna
