#include "som/visiting_order.h"

#include <utility>

#include "numeric/random.h"
#include "numeric/shuffle_index.h"

namespace lacuna {

void draw_visiting_order(int item_count, int* order) {
    for (int i = 0; i < item_count; ++i) order[i] = i;
    for (int l = 0; l < item_count; ++l) {
        // With more than 2^22 items the sum can round up to item_count
        // itself; such a draw takes the last entry instead.
        const int j = shuffle_index(l, uniform_random(), item_count);
        std::swap(order[j], order[l]);
    }
}

}  // namespace lacuna
