// The trees of the 1.2 exports: every linkage method of linkage_rule.h,
// from a data matrix or from a host's distance matrix.
#pragma once

#include "runtime/status.h"
#include "numeric/item_view.h"
#include "tree/linkage_rule.h"
#include "tree/tree_node.h"

namespace lacuna {

// How a tree is searched for: the library's choice (from a matrix, the
// stored-matrix join loop of agglomeration.h with its cached row minima;
// from profiles, the generic algorithm), or, for tests and benchmarks, the
// nearest-neighbour chain (reducible linkages only) or the generic
// algorithm of generic_linkage.h.
enum class LinkageSearch { chosen, chain, generic };

// The tree of `items` under `metric` (a code of is_measure_code) and
// `method`.  unknown_code for a metric code outside that table, bad_input
// for fewer than two items, out_of_memory; `tree` is set only with ok.
Status linkage_tree(const ItemView& items, const double* weights, char metric,
                    LinkageMethod method, Tree& tree,
                    LinkageSearch search = LinkageSearch::chosen);

// The same for a ragged lower triangle of item_count rows (only read).
Status linkage_tree_from_distances(int item_count, const double* const* distances,
                                   LinkageMethod method, Tree& tree,
                                   LinkageSearch search = LinkageSearch::chosen);

// The same for a condensed vector in scipy's order (condensed_triangle.h),
// only read: the tree of linkage_tree_from_distances for the same
// distances, bit for bit.
Status linkage_tree_from_condensed(int item_count, const double* condensed,
                                   LinkageMethod method, Tree& tree,
                                   LinkageSearch search = LinkageSearch::chosen);

}  // namespace lacuna
