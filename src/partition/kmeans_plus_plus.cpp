#include "partition/kmeans_plus_plus.h"

#include <cmath>

namespace lacuna {

namespace {

// A weight as the draw takes it: a NaN (no shared feature under a rank
// measure, say) or anything below 0 counts as 0.
double clean(double w) { return w >= 0.0 ? w : 0.0; }

// sum[q] = the sum in item order of min(clean(rows[q * n + i]), least[i])
// for the Q rows, side by side.
template <int Q>
void sums_of_least(const double* rows, std::size_t n, const double* least, double* sum) {
    double s[Q];
    for (int q = 0; q < Q; ++q) s[q] = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double l = least[i];
        // Unrolled, the sums stay in registers.
#pragma GCC unroll 4
        for (int q = 0; q < Q; ++q) {
            const double w = clean(rows[static_cast<std::size_t>(q) * n + i]);
            s[q] += w < l ? w : l;
        }
    }
    for (int q = 0; q < Q; ++q) sum[q] = s[q];
}

}  // namespace

int seeding_trials(int cluster_count) {
    if (cluster_count < 2) return 1;
    return 2 + static_cast<int>(std::floor(std::log(static_cast<double>(cluster_count))));
}

int seeding_draws(int cluster_count) {
    if (cluster_count < 2) return 1;
    return 1 + (cluster_count - 1) * seeding_trials(cluster_count);
}

KmeansPlusPlus::KmeansPlusPlus(int item_count, int cluster_count)
    : item_count_(item_count), cluster_count_(cluster_count),
      trials_(seeding_trials(cluster_count)) {
    if (item_count < 1 || cluster_count < 1) return;
    const auto n = static_cast<std::size_t>(item_count);
    centres_ = Scratch<int>::allocate_int(cluster_count);
    nearest_ = Scratch<int>::allocate(n);
    closest_ = Scratch<double>::allocate(n);
    running_ = Scratch<double>::allocate(n);
    std::size_t rows = 0;
    if (!checked_bytes(n, static_cast<std::size_t>(trials_), rows)) return;
    candidate_ = Scratch<double>::allocate(rows);
    chosen_ = Scratch<int>::allocate_int(trials_);
    ok_ = centres_ && nearest_ && closest_ && running_ && candidate_ && chosen_;
}

int KmeansPlusPlus::pick(double u, double total) const {
    const double target = u * total;
    // The running sums never fall: the first that reaches the target.
    int low = 0, high = item_count_ - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (running_[static_cast<std::size_t>(middle)] >= target) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void KmeansPlusPlus::seed(const double* uniforms, SeedingWeights& weights) {
    const auto n = static_cast<std::size_t>(item_count_);
    int first = static_cast<int>(uniforms[0] * static_cast<double>(item_count_));
    if (first >= item_count_) first = item_count_ - 1;
    centres_[0] = first;
    weights.to_items(&first, 1, candidate_.get(), nullptr);
    // The running sums of the least weights, in item order, are formed as
    // the least weights are updated, for the next centre's draws.
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        closest_[i] = clean(candidate_[i]);
        nearest_[i] = 0;
        total += closest_[i];
        running_[i] = total;
    }
    for (int c = 1; c < cluster_count_; ++c) {
        const double* const u = uniforms + 1 + static_cast<std::size_t>(c - 1) * trials_;
        for (int t = 0; t < trials_; ++t) chosen_[t] = pick(u[t], total);
        const SeedingLeast least{closest_.get(), nearest_.get(), centres_.get(), c};
        weights.to_items(chosen_.get(), trials_, candidate_.get(), &least);
        const int best = least_sum_trial(candidate_.get());
        const double* const row = candidate_.get() + static_cast<std::size_t>(best) * n;
        total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = clean(row[i]);
            if (w < closest_[i]) {
                closest_[i] = w;
                nearest_[i] = c;
            }
            total += closest_[i];
            running_[i] = total;
        }
        centres_[c] = chosen_[best];
    }
}

int KmeansPlusPlus::least_sum_trial(const double* rows) const {
    const auto n = static_cast<std::size_t>(item_count_);
    // Each trial's sum is added in item order; up to four trials side by
    // side are as many independent chains of additions.
    int best = 0;
    double best_sum = 0.0;
    for (int first = 0; first < trials_; first += 4) {
        const int count = trials_ - first < 4 ? trials_ - first : 4;
        const double* const group = rows + static_cast<std::size_t>(first) * n;
        double sum[4];
        switch (count) {
            case 4: sums_of_least<4>(group, n, closest_.get(), sum); break;
            case 3: sums_of_least<3>(group, n, closest_.get(), sum); break;
            case 2: sums_of_least<2>(group, n, closest_.get(), sum); break;
            default: sums_of_least<1>(group, n, closest_.get(), sum); break;
        }
        // The first of equal sums, in trial order.
        for (int q = 0; q < count; ++q) {
            const int t = first + q;
            if (t == 0 || sum[q] < best_sum) {
                best = t;
                best_sum = sum[q];
            }
        }
    }
    return best;
}

}  // namespace lacuna
