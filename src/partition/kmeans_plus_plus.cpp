#include "partition/kmeans_plus_plus.h"

#include <cmath>

namespace lacuna {

namespace {

// A weight as the draw takes it: a NaN (no shared feature under a rank
// measure, say) or anything below 0 counts as 0.
double clean(double w) { return w >= 0.0 ? w : 0.0; }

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
    weights.to_items(&first, 1, candidate_.get());
    for (std::size_t i = 0; i < n; ++i) {
        closest_[i] = clean(candidate_[i]);
        nearest_[i] = 0;
    }
    for (int c = 1; c < cluster_count_; ++c) {
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            total += closest_[i];
            running_[i] = total;
        }
        const double* const u = uniforms + 1 + static_cast<std::size_t>(c - 1) * trials_;
        for (int t = 0; t < trials_; ++t) chosen_[t] = pick(u[t], total);
        weights.to_items(chosen_.get(), trials_, candidate_.get());
        // The candidate whose choice leaves the least sum, in item order.
        int best = 0;
        double best_sum = 0.0;
        for (int t = 0; t < trials_; ++t) {
            const double* const row = candidate_.get() + static_cast<std::size_t>(t) * n;
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double w = clean(row[i]);
                sum += w < closest_[i] ? w : closest_[i];
            }
            if (t == 0 || sum < best_sum) {
                best = t;
                best_sum = sum;
            }
        }
        const double* const row = candidate_.get() + static_cast<std::size_t>(best) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = clean(row[i]);
            if (w < closest_[i]) {
                closest_[i] = w;
                nearest_[i] = c;
            }
        }
        centres_[c] = chosen_[best];
    }
}

}  // namespace lacuna
