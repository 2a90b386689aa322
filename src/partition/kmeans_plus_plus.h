// Greedy k-means++ seeding (D. Arthur and S. Vassilvitskii, "k-means++: the
// advantages of careful seeding", SODA 2007, section 5's greedy variant, as
// scikit-learn runs it): the first centre is an item drawn uniformly; each
// further centre is the best of `seeding_trials(k)` candidates, each drawn
// with probability proportional to its D² (its seeding weight to the
// nearest centre so far), the best being the one whose choice leaves the
// smallest sum of D² over the items (the first of equal sums).
//
// The draws come in as uniforms on (0, 1), seeding_draws(k) of them, in
// the order: the first centre, then the candidates of centre 1, of centre
// 2, and so on.  A uniform u picks the first item whose running sum of D²
// (in item order) reaches u times the whole sum.  Items whose D² is 0 are
// never picked while some item's is positive; when every D² is 0 (fewer
// distinct items than centres), item 0 is.
#pragma once

#include <cstddef>

#include "runtime/scratch.h"

namespace lacuna {

// Candidates per centre: 2 + floor(ln k).
int seeding_trials(int cluster_count);
// Uniforms one seeding takes: 1 + (k - 1) * seeding_trials(k).
int seeding_draws(int cluster_count);

// What the seeding knows before a centre's candidates are weighed: every
// item's least weight so far, weight[i], to seed seed_of[i] (an index
// into seeds, the item numbers of the seed_count seeds so far).
struct SeedingLeast {
    const double* weight;
    const int* seed_of;
    const int* seeds;
    int seed_count;
};

// Seeding weights of every item to a few chosen items, for the seeding.
class SeedingWeights {
public:
    virtual ~SeedingWeights() = default;
    // rows[c * item_count + i] = the seeding weight of item i to item
    // candidates[c], for c < count (count <= seeding_trials(k)); the same
    // bits however it is computed.  With `least` (null for the first
    // seed), a weight proved above least->weight[i] may be given as
    // least->weight[i] instead: the seeding takes only the lesser of the
    // two.
    virtual void to_items(const int* candidates, int count, double* rows,
                          const SeedingLeast* least) = 0;
};

class KmeansPlusPlus {
public:
    // Room for a seeding of item_count items into cluster_count centres;
    // check ok().
    KmeansPlusPlus(int item_count, int cluster_count);
    KmeansPlusPlus() = default;
    bool ok() const { return ok_; }

    // Chooses the centres from `uniforms`; centre(c) is the item number of
    // centre c, nearest(i) the centre (0 .. k - 1) of least seeding weight
    // for item i (the earlier of equal ones), weight(i) that weight.
    void seed(const double* uniforms, SeedingWeights& weights);

    int centre(int c) const { return centres_[static_cast<std::size_t>(c)]; }
    int nearest(int i) const { return nearest_[static_cast<std::size_t>(i)]; }
    double weight(int i) const { return closest_[static_cast<std::size_t>(i)]; }
    const int* nearest_all() const { return nearest_.get(); }
    double* weights_all() const { return closest_.get(); }

private:
    // The item whose running sum first reaches u * total.
    int pick(double u, double total) const;
    // Of the trials' weights rows[t * item_count + i], the trial whose
    // choice leaves the least sum of the least weights (the first of equal
    // sums).
    int least_sum_trial(const double* rows) const;

    int item_count_ = 0;
    int cluster_count_ = 0;
    int trials_ = 1;
    Scratch<int> centres_;
    Scratch<int> nearest_;
    Scratch<double> closest_;     // each item's least weight so far
    Scratch<double> running_;     // running sums of closest_, in item order
    Scratch<double> candidate_;   // trials_ rows of item_count weights
    Scratch<int> chosen_;         // this centre's candidates
    bool ok_ = false;
};

}  // namespace lacuna
