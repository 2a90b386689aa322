// Distances from one item to each of several items of another matrix in a
// single sweep over the features: every feature of the first item is read
// once, and the sums of the different pairs build up side by side instead
// of one after another.  Each pair's sums take their terms in the same
// order as the one-pair measure, so every distance has the same bits, with
// one exception: where two NaNs meet in an addition, which one survives
// (and so the sign of a NaN result) depends on the operand order the
// compiler chose in each routine.  A caller that must reproduce a NaN's
// bits recomputes that distance with the measure.
#pragma once

#include "frame/scratch.h"

namespace lacuna {

class DistancesToMany {
public:
    // Ready for up to `capacity` items when `metric` selects a measure this
    // path covers (not the rank measures) and its scratch memory was found;
    // otherwise not ok(), and the caller calls the measure pair by pair.
    DistancesToMany(char metric, int capacity);

    bool ok() const { return ok_; }

    // distances[j] = measure(n, data1, data2, mask1, mask2, weights,
    // item1, j, transpose) for j = 0 .. count-1, count <= capacity.  Only
    // when ok().
    void compute(int n, const double* const* data1, const double* const* data2,
                 const int* const* mask1, const int* const* mask2,
                 const double* weights, int item1, int count, int transpose,
                 double* distances) const;

private:
    char metric_;
    bool ok_ = false;
    Scratch<unsigned char> sums_;  // room for `capacity` of the largest sums
};

}  // namespace lacuna
