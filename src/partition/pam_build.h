// PAM's BUILD (Kaufman & Rousseeuw 1990, ch. 2): medoids chosen greedily,
// each the item whose addition gives the lowest total distance of the
// items to their nearest medoid.
#pragma once

#include "partition/medoid_set.h"
#include "partition/pam_team.h"

namespace lacuna {

// Fills set.medoids with set.cluster_count medoids and settles the set.
// Step s adds the non-medoid c with the lowest total
// sum over items o, in item order, of min(nearest distance of o, d(o, c))
// (the first step: the sum of d(o, c)); ties go to the lowest c, and a
// total that is not a number ranks last.
void pam_build(const TriangleDistances& d, MedoidSet& set, PamTeam& team);

}  // namespace lacuna
