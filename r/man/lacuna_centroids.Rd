\name{lacuna_centroids}
\alias{lacuna_centroids}
\title{Mean or Median Centroids of Given Clusters}
\description{
  For each cluster and feature, the mean or the median of the members'
  present values.
}
\usage{
lacuna_centroids(x, cluster, method = "mean", byrow = TRUE,
                 adjust = lacuna_adjust())
}
\arguments{
  \item{x}{numeric matrix or data frame; \code{NA} is missing.}
  \item{cluster}{one cluster number (1, 2, ...) per item, or a factor.}
  \item{method}{\code{"mean"} or \code{"median"}.}
  \item{byrow, adjust}{as for \code{\link{lacuna_dist}}.}
}
\value{A matrix with one row per cluster (1 .. \code{max(cluster)}) and
  one column per feature; \code{NA} where a cluster has no present value.}
\examples{
groups <- cutree(lacuna_hclust(votes_repub, metric = "pearson"), k = 3)
round(lacuna_centroids(votes_repub, groups)[, 1:6], 1)
}
