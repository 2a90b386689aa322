// The order in which the map's training visits the items: a random
// permutation drawn once per training run.
#pragma once

namespace lacuna {

// order[0..item_count-1] = a random permutation of 0..item_count-1, one
// uniform draw per entry: entry l swaps with the integer part of
// u * (item_count - l) + l.
void draw_visiting_order(int item_count, int* order);

}  // namespace lacuna
