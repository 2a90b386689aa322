// The state of the steps that find every item's nearest centroid before
// any item moves (with the bounds or with threads): for every item that
// centroid and its distance, and the step before's distances, kept while
// that step's total may be asked for (the two trade places at every
// step).
#pragma once

#include <utility>

#include "runtime/scratch.h"

namespace lacuna {

class FoundNearest {
public:
    // Room for item_count items, taken once; false when the nearest
    // centroids or their distances could not be had.  The step before's
    // distances are optional (null without their memory: the total is
    // then added up as the items are visited).
    bool take(int item_count);

    int* nearest() { return nearest_; }
    double* best() { return best_; }
    double* previous_best() { return previous_best_; }
    void trade_best() { std::swap(best_, previous_best_); }

private:
    Scratch<int> nearest_store_;
    Scratch<double> best_store_;
    Scratch<double> previous_best_store_;
    int* nearest_ = nullptr;
    double* best_ = nullptr;
    double* previous_best_ = nullptr;
};

}  // namespace lacuna
