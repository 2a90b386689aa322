\name{lacuna_optimal_leaf_order}
\alias{lacuna_optimal_leaf_order}
\title{Optimal Leaf Ordering of a Tree}
\description{
  Flips the two children of merges of a tree so that the sum of the
  distances between neighbouring leaves is the least of all the orders the
  tree allows (Bar-Joseph, Gifford and Jaakkola 2001).
}
\usage{
lacuna_optimal_leaf_order(tree, d)
}
\arguments{
  \item{tree}{an \code{"hclust"} object, for example from
    \code{\link{lacuna_hclust}} or \code{hclust}.}
  \item{d}{the items' distances: a \code{"dist"} object or a matrix
    \code{as.dist} takes.}
}
\details{
  O(N^3) time and N^2 doubles of memory.  Where several orders cost the
  same, the root keeps the order of its merge.
}
\value{The tree with the same merges and heights, some with their two
  columns swapped, and \code{order} the new leaf order.}
\examples{
d <- lacuna_dist(votes_repub, metric = "pearson")
tree <- lacuna_optimal_leaf_order(lacuna_hclust(d), d)
plot(tree, cex = 0.6)
}
