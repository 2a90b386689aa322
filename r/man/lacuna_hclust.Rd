\name{lacuna_hclust}
\alias{lacuna_hclust}
\title{Hierarchical Clustering as an hclust Object}
\description{
  Agglomerative clustering with hclust's linkage methods, on data with
  missing values or on a distance matrix.
}
\usage{
lacuna_hclust(x, method = "average", metric = "euclidean", weights = NULL,
              byrow = TRUE, adjust = lacuna_adjust(), drop_empty = FALSE)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing), or a
    \code{"dist"} object.}
  \item{method}{hclust's names: \code{"single"}, \code{"complete"} (also
    \code{"maximum"}), \code{"average"}, \code{"mcquitty"} (WPGMA),
    \code{"centroid"}, \code{"median"} (WPGMC), \code{"ward.D2"} (Ward's
    criterion on the squared distances, the heights their roots: scipy's
    and scikit-learn's Ward) and \code{"ward.D"} (Ward's update on the
    distances as given).  The default is hclust's.}
  \item{metric, weights, byrow, adjust, drop_empty}{as for \code{\link{lacuna_dist}};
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
  \code{"mcquitty"}, \code{"median"}, \code{"ward.D"} and \code{"ward.D2"}
  give \code{hclust(lacuna_dist(x, metric), method)}; on a dist they and
  \code{"centroid"} give \code{hclust(x, method)} (centroid and median
  apply their updates to the distances as given, as hclust does).
  \code{\link{lacuna_optimal_leaf_order}} flips the merges into the optimal
  leaf order.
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
