// Scratch the rank measures reuse from one pair of items to the next,
// taken once per call for the feature count of the call.
//
// Spearman cannot rank without its gathered values, ranks and sort order:
// that part is required, and a measure without it is not ok().  The radix
// keys and the Kendall pair arrays only make a path faster that has a plain
// twin with the same bits; without them the plain path runs.
#pragma once

#include "runtime/scratch.h"
#include "numeric/kendall_counts.h"
#include "numeric/radix_sort_by_index.h"

namespace lacuna {

struct RankScratch {
    // Spearman, required.
    Scratch<double> x, y;              // the shared features' values
    Scratch<double> x_ranks, y_ranks;  // their ranks
    Scratch<int> order;                // the index sort of one of them
    // Speed only: null when not taken.
    RadixScratch radix;                // sorts of kRadixThreshold or more
    Scratch<ValuePair> pairs;          // Kendall by sorting
    Scratch<ValuePair> merge_buffer;

    // Spearman's scratch for n features (n < 0 counts as 0); check ok().
    static RankScratch for_spearman(int n);
    // Kendall's, which needs none: whatever of it memory allows.
    static RankScratch for_kendall(int n);

    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

}  // namespace lacuna
