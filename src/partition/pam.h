// k-medoids by PAM (Kaufman & Rousseeuw 1990): a start, BUILD or random
// medoids, then SWAP until no single swap of a medoid for another item
// lowers the total distance of the items to their nearest medoid.
#pragma once

#include "runtime/status.h"

namespace lacuna {

// Start codes: 'b' BUILD (deterministic, one pass), 'r' `passes` random
// starts (k distinct items drawn from the library's generator by a
// partial shuffle), each followed by SWAP, the best swap at a time.
// (Not FasterPAM's eager swaps: from the same random starts they end at
// higher totals on some data, votes.repub with k = 6 among them.)
constexpr bool is_pam_start(char start) { return start == 'b' || start == 'r'; }

// distances: ragged lower triangle over item_count items.
// medoids: out, cluster_count item numbers, ascending; cluster j is the
// items nearest to medoids[j] (ties to the lowest j, a medoid always in
// its own cluster).
// cluster_ids: out, each item's cluster number.
// *error: the total distance of the items to their medoid, summed in item
// order.  *found: 1 for BUILD; for random starts the passes that ended at
// the returned medoids (the first pass with the lowest total).
// bad_input for fewer than two items, cluster_count outside
// 1 .. item_count, or passes < 1 with random starts; unknown_code for a
// start other than 'b' and 'r'; out_of_memory when scratch memory ran out.
// Outputs are written only on ok.
Status pam(int cluster_count, int item_count, const double* const* distances, char start,
           int passes, int* medoids, int* cluster_ids, double* error, int* found);

// The checks pam makes of its arguments before it takes any memory.
Status pam_arguments(int cluster_count, int item_count, char start, int passes);

}  // namespace lacuna
