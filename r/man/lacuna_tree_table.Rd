\name{lacuna_tree_table}
\alias{lacuna_tree_table}
\title{Hierarchical Tree as Node Links and Similarities}
\description{
  The tree in the form of the library's original hierarchical clustering
  export: one row per internal node with its two children and a
  similarity.
}
\usage{
lacuna_tree_table(x, method = "average", metric = "meansquared",
                  weights = NULL, byrow = TRUE, adjust = lacuna_adjust(),
                  item_weights = NULL, drop_empty = FALSE)
}
\arguments{
  \item{x}{numeric matrix or data frame; \code{NA} is missing.}
  \item{method, metric, weights, byrow, adjust, drop_empty}{as for
    \code{\link{lacuna_hclust}}.}
  \item{item_weights}{\code{NULL}, or \code{list(cutoff =, exponent =)}
    (both positive) to compute item weights first, as
    \code{\link{lacuna_weights}} does.  As in the export, the computed
    weights then stand in the weight buffer that the tree's distances read
    as feature weights.}
}
\value{A data frame with columns \code{node} (1, 2, ...), \code{left} and
  \code{right} (the children: an item number 0 .. N-1 or a node number
  1 .. N-2, without saying which) and \code{similarity} (1 minus the node's
  distance raised to the largest distance below it; for the Euclidean and
  city-block measures the distances are first divided by the largest).
  With \code{item_weights} the computed weights are attribute
  \code{"weights"}.  \code{\link{lacuna_hclust}} gives the same tree
  unambiguously.}
\examples{
lacuna_tree_table(USArrests[1:6, ], method = "single")
}
