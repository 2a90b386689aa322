// Distance between two groups of items, given as lists of item numbers
// (they may overlap; a repeated number counts as often as it occurs):
// 'a' between mean centroids, 'm' between median centroids, 's' shortest,
// 'x' longest, 'v' average pairwise distance.
#pragma once

#include "frame/status.h"

namespace lacuna {

// *distance = the distance, on ok.  bad_input when a list is empty or
// holds an item number outside 0 .. item_count - 1 (checked before the
// method); unknown_code for another method; out_of_memory when scratch (the
// centroids of 'a' and 'm', the ranks of Spearman) could not be had.
Status cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric, char method,
                        int transpose, double* distance);

}  // namespace lacuna
