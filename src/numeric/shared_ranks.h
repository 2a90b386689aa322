// Spearman's ranks of one item over the features it shares with another,
// from the item's own order of its present values instead of a sort per
// pair.
#pragma once

#include <cstddef>

namespace lacuna {

// ranks[position[f]] = the 0-based rank, ties sharing the mean of their
// ranks, of the item's value at feature f among its values at the shared
// features (shared[f] != 0), for every shared f.
//
// sorted: the item's `count` present features ordered by ascending value,
// equal values in feature order; its values must all be numbers, so that
// the order restricted to the shared features is the order a stable sort
// of the shared values gives, and the ranks are those rank_values gives
// them.  key[f * key_stride]: a number equal for two features exactly when
// their values are equal (the value itself, or its rank among the item's
// values).  position[f]: the place of f among the shared features.
// buffer: room for `count` ints.
void shared_ranks(const int* sorted, int count, const double* key,
                  std::size_t key_stride, const unsigned char* shared,
                  const int* position, int* buffer, double* ranks);

}  // namespace lacuna
