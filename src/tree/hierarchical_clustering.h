// The hierarchical clustering as its export hands it to the host: item
// weights first when asked, then the tree, then one row of (node number,
// first child, second child) and one similarity per node.
#pragma once

#include <optional>

#include "runtime/status.h"
#include "tree/linkage_rule.h"

namespace lacuna {

// When calc_weights != 0, transpose is 0 or 1, cutoff > 0 and exponent > 0
// (strict tests: a cutoff or exponent that is not a number fails them),
// item weights are written into weights (max(rows, columns) doubles);
// out_of_memory when they could not be computed, ok when not asked.
// `metric` is read as the ten exports read it: a code outside their eight
// measures as 'e'.
Status hierarchical_weights(int rows, int columns, const double* const* data,
                            const int* const* mask, double* weights, char metric,
                            int transpose, int calc_weights, double cutoff,
                            double exponent);

// The tree of `method` (build_tree's four) with the weights as they are.
// With the tables untouched: unknown_code for no method (a code the export
// could not read) or another method, bad_input for fewer than two items,
// out_of_memory when scratch ran out.  node_links[i] = (i + 1, |left|,
// |right|) and node_similarity[i] = 1 - the node's distance after
// similarity_distances().  `metric` is read as above.
Status hierarchical_clustering(int rows, int columns, const double* const* data,
                               const int* const* mask, const double* weights,
                               char metric, std::optional<LinkageMethod> method,
                               int transpose, int* const* node_links,
                               double* node_similarity);

}  // namespace lacuna
