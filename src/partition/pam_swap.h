// PAM's SWAP (Kaufman & Rousseeuw 1990, ch. 2): the swap of a medoid for a
// non-medoid that lowers the total most, repeated until no swap lowers
// it.  The change of every swap with one incoming item is found in one
// pass over the items from their nearest and second-nearest medoid
// (FastPAM1, Schubert & Rousseeuw 2019), so that a search costs n^2
// look-ups rather than k n^2; the swap chosen is the one the exhaustive
// search of every (medoid, item) pair finds.
#pragma once

#include "partition/medoid_set.h"
#include "partition/pam_team.h"

namespace lacuna {

// From a settled set: swaps while the best swap lowers the total.  The
// change of the swap of slot i for item c is shared(c) + loss_i(c), where
// shared(c) sums, in item order, d(o, c) - nearest(o) over the items o
// nearer to c than to their medoid, and loss_i(c) sums, in item order,
// min(second(o), d(o, c)) - nearest(o) over the other items of cluster i.
// The swap with the lowest change below 0 wins, ties going to the lowest
// c, then the lowest slot.  A swap is kept only when the total, summed
// afresh in item order, falls; otherwise it is undone and the search
// ends (this guards the rounding of the change, and ends every search on
// input with NaN or infinite distances).  The team's rows hold k doubles.
// Returns the total of the final set.
double pam_swap(const TriangleDistances& d, MedoidSet& set, PamTeam& team);

}  // namespace lacuna
