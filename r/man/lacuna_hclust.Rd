\name{lacuna_hclust}
\alias{lacuna_hclust}
\title{Hierarchical Clustering as an hclust Object}
\description{
  Agglomerative clustering with single, complete, average or centroid
  linkage, on data with missing values or on a distance matrix.
}
\usage{
lacuna_hclust(x, method = "average", metric = "euclidean", weights = NULL,
              byrow = TRUE, adjust = lacuna_adjust())
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing), or a
    \code{"dist"} object.}
  \item{method}{\code{"single"} (\code{"s"}), \code{"complete"}
    (\code{"m"}, also \code{"maximum"}), \code{"average"} (\code{"a"}) or
    \code{"centroid"} (\code{"c"}; needs the data, not a dist).}
  \item{metric, weights, byrow, adjust}{as for \code{\link{lacuna_dist}};
    leave them out when \code{x} is a dist.}
}
\details{
  The tree is the one the library builds: \code{height} holds the raw
  linkage distances, so centroid linkage can put a node below its children
  (as \code{stats::hclust} does); \code{cutree(tree, h = )} needs increasing
  heights, \code{cutree(tree, k = )} works always.  With the default
  \code{"euclidean"}, and with \code{"manhattan"}, the heights are those of
  \code{hclust(dist(x, metric), method)}, with and without \code{NA} (these
  measures take single, complete and average linkage; centroid linkage
  takes the library's own measures).  With \code{"meansquared"} on complete
  data they equal those of \code{hclust(dist(x)^2 / ncol(x), method)}.
  Within a row \code{merge} has \code{hclust}'s order (a singleton before
  a cluster, else the smaller number first); merges at equal heights come
  in the library's tie order, which can differ from \code{hclust}'s.
}
\value{An \code{"hclust"} object: \code{merge} (R's sign convention:
  negative entries are items, positive ones earlier merges), \code{height},
  \code{order}, \code{labels}, \code{method}, \code{dist.method},
  \code{call}.  \code{plot}, \code{cutree}, \code{as.dendrogram},
  \code{cophenetic}, \code{rect.hclust} and \code{heatmap} take it as it is.}
\seealso{\code{\link{lacuna_tree_table}} for the tree as node links and
  similarities.}
\examples{
tree <- lacuna_hclust(votes_repub, method = "average", metric = "pearson")
plot(tree, cex = 0.6)
rect.hclust(tree, k = 4)
table(cutree(tree, k = 4))
complete <- votes_repub[, colSums(is.na(votes_repub)) == 0]
heatmap(complete, Rowv = as.dendrogram(tree), Colv = NA)
}
