\name{lacuna_medoids}
\alias{lacuna_medoids}
\title{Medoids of Given Clusters}
\description{
  For each cluster, the member with the smallest sum of distances to the
  other members (the lowest item number on ties).
}
\usage{
lacuna_medoids(d, cluster)
}
\arguments{
  \item{d}{a \code{"dist"} object, e.g. from \code{\link{lacuna_dist}}.}
  \item{cluster}{one cluster number (1, 2, ...) per item, or a factor.}
}
\value{A data frame with one row per cluster 1 .. \code{max(cluster)}:
  \code{medoid} (item number), \code{label} and \code{distance_sum}, both
  \code{NA} for a cluster without members.}
\examples{
d <- lacuna_dist(USArrests)
lacuna_medoids(d, cutree(lacuna_hclust(d), k = 3))
}
