// Every (candidate, item) distance of a block of candidates, read from a
// ragged lower triangle row by row instead of candidate by candidate.
//
// A candidate's distances to the items lie in its own row (items below
// it) and down its column (items above it); a column is read one cache
// line per distance.  Walking the rows once from the block's first row on
// reads every distance of the block from contiguous memory, and still
// hands each candidate its items in ascending order (the items below it
// when its own row comes, itself, then each later row's item), so a sum
// per candidate taken through this walk adds its terms in the order of a
// loop over the items.
#pragma once

namespace lacuna {

// add(c, o, distance between o and c) for every candidate c in
// [begin, end) and every item o in 0 .. n-1 (distance 0 for o == c), each
// candidate's items in ascending order.
template <class Add>
void for_candidate_items_by_rows(const double* const* rows, int n, int begin, int end,
                                 Add&& add) {
    for (int i = begin; i < n; ++i) {
        const double* const row = rows[i];
        int last = end;
        if (i < end) {
            for (int o = 0; o < i; ++o) add(i, o, row[o]);
            add(i, i, 0.0);
            last = i;
        }
        for (int c = begin; c < last; ++c) add(c, i, row[c]);
    }
}

}  // namespace lacuna
