// The scratch of the single-item moves that end a pass (single_moves.h):
// room to renumber the clusters, and the best pass's partition before its
// moves beside this pass's, so that a pass that reaches the same partition
// need not make its moves again.
#pragma once

#include <utility>

#include "runtime/scratch.h"

namespace lacuna {

class SingleMoveScratch {
public:
    // Room for cluster_count numbers and factors (false when short) and, with more than
    // one pass, for the two partitions of item_count items (null where that
    // memory was short: every pass then makes its moves).
    bool take(int item_count, int cluster_count, int passes);

    int* renumbered() { return renumbered_; }
    // n/(n+1) of each cluster's size n, kept beside the sizes.
    double* join_factors() { return join_factors_; }
    int* best_start() { return best_start_; }
    int* pass_start() { return pass_start_; }
    // This pass's partition becomes the best one's.
    void trade_starts() { std::swap(best_start_, pass_start_); }

private:
    Scratch<int> renumber_store_;
    Scratch<double> join_factor_store_;
    Scratch<int> best_start_store_;
    Scratch<int> pass_start_store_;
    int* renumbered_ = nullptr;
    double* join_factors_ = nullptr;
    int* best_start_ = nullptr;
    int* pass_start_ = nullptr;
};

}  // namespace lacuna
