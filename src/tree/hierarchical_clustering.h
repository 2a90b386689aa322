// The hierarchical clustering as its export hands it to the host: item
// weights first when asked, then the tree, then one row of (node number,
// first child, second child) and one similarity per node.
#pragma once

#include "frame/status.h"

namespace lacuna {

// When calc_weights != 0, transpose is 0 or 1, cutoff > 0 and exponent > 0
// (strict tests: a cutoff or exponent that is not a number fails them),
// item weights are first written into weights (max(rows, columns) doubles);
// out_of_memory when they could not be computed.  Then the tree of `method`
// ('s', 'm', 'a', 'c'); bad_input with the tables untouched when none could
// be built (fewer than two items, another code, or memory ran out).
// node_links[i] = (i + 1, |left|, |right|) and node_similarity[i] = 1 - the
// node's distance after similarity_distances().  `metric` is read as the
// ten exports read it: a code outside their eight measures as 'e'.
Status hierarchical_clustering(int rows, int columns,
                               const double* const* data,
                               const int* const* mask, double* weights,
                               char metric, char method, int transpose,
                               int calc_weights, double cutoff,
                               double exponent, int* const* node_links,
                               double* node_similarity);

}  // namespace lacuna
