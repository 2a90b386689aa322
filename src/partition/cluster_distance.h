// Distance between two groups of items, given as lists of item numbers
// (they may overlap; a repeated number counts as often as it occurs):
// 'a' between mean centroids, 'm' between median centroids, 's' shortest,
// 'x' longest, 'v' average pairwise distance.
#pragma once

namespace lacuna {

// Returns the distance; -1.0 when a list is empty or holds an item number
// outside 0 .. item_count - 1 (checked before the method); -2.0 for an
// unknown method; -3.0 when the scratch of 'a' or 'm' could not be had.
double cluster_distance(int rows, int columns, const double* const* data,
                        const int* const* mask, const double* weights,
                        int size1, int size2, const int* items1,
                        const int* items2, char metric, char method,
                        int transpose);

}  // namespace lacuna
