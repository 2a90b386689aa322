// Silhouette widths (Rousseeuw 1987, "Silhouettes: a graphical aid to the
// interpretation and validation of cluster analysis", J. Comput. Appl.
// Math. 20:53-65) of a partition, from the data under a distance measure
// or from a distance matrix.
//
// For item i in cluster A: a(i) is the mean distance to the other members
// of A, b(i) the smallest mean distance to the members of another
// non-empty cluster, and s(i) = (b - a) / max(a, b); s(i) = 0 when A has
// no other member or when a = b = 0 (scikit-learn's rules).
//
// The distance between two items is the distance matrix's: the measure
// with the later item first.  Each item's sum over a cluster takes the
// distances in an order fixed by the item and cluster counts (see
// TiledSums in silhouette.cpp), so the widths have the same bits from the
// data and from the library's own matrix, and for any thread count.  The
// work is cut in tiles of two blocks of items, each distance computed once.
#pragma once

#include "runtime/status.h"
#include "numeric/item_view.h"

namespace lacuna {

// widths: item_count doubles; neighbors: item_count ints, each item's
// nearest other cluster (the one that gives b), or null.  bad_input for fewer than two items, a
// cluster number outside 0 .. cluster_count-1 or fewer than two non-empty
// clusters; unknown_code for a metric code outside the measure table;
// out_of_memory when required scratch could not be had.  Nothing is
// written unless ok.
Status silhouette_from_data(const ItemView& items, const double* weights,
                            char metric, int cluster_count,
                            const int* cluster_ids, double* widths, int* neighbors);

// The same from a ragged lower triangle (row i holds the i distances to
// items 0 .. i-1; row 0 is not read).
Status silhouette_from_matrix(int item_count, const double* const* distances,
                              int cluster_count, const int* cluster_ids,
                              double* widths, int* neighbors);

}  // namespace lacuna
