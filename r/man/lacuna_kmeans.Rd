\name{lacuna_kmeans}
\alias{lacuna_kmeans}
\alias{print.lacuna_kmeans}
\title{k-Means and k-Medians Clustering of Data with Missing Values}
\description{
  Partitions the items into \code{k} clusters from \code{nstart} random
  starts (or from a given partition), keeping the partition with the
  smallest total distance of the items to their cluster's centre.
}
\usage{
lacuna_kmeans(x, k, nstart = 1, method = "mean", metric = "meansquared",
              weights = NULL, byrow = TRUE, adjust = lacuna_adjust(),
              start = NULL, seed = NULL)
\method{print}{lacuna_kmeans}(x, \dots)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing); for
    \code{print}, a result.}
  \item{k}{number of clusters.}
  \item{nstart}{number of random starts.}
  \item{method}{\code{"mean"} (k-means, \code{"a"}) or \code{"median"}
    (k-medians, \code{"m"}).}
  \item{metric, weights, byrow, adjust}{as for \code{\link{lacuna_dist}}.}
  \item{start}{\code{NULL}, or one cluster number (1 .. k, none empty) per
    item: refine this partition instead of starting at random.}
  \item{seed}{\code{NULL} (the library's generator state is drawn from R's
    generator, so \code{set.seed()} governs it), one number (a result that
    does not depend on R's stream, which is left as it was), or the
    library's two state integers (as in the result's \code{state}).}
  \item{\dots}{passed to \code{print} for the centres.}
}
\value{A list of class \code{lacuna_kmeans}: \code{cluster} (1 .. k per
  item), \code{centers} (k rows; \code{NA} where a cluster has no present
  value), \code{size}, \code{error} (total distance of the items to their
  centres; items alone in a cluster add nothing), \code{found} (how many
  starts reached this partition), \code{nstart}, \code{method},
  \code{metric}, \code{state} (the generator state used) and \code{call}.
  On complete data with the Euclidean measure \code{error * ncol(x)} is
  \code{kmeans}' \code{tot.withinss}.}
\examples{
set.seed(1)
fit <- lacuna_kmeans(votes_repub, k = 3, nstart = 10)
fit$size
fit$error
# The same seed, the same clustering:
set.seed(1)
identical(lacuna_kmeans(votes_repub, k = 3, nstart = 10)$cluster, fit$cluster)
}
