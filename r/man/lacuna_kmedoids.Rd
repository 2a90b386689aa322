\name{lacuna_kmedoids}
\alias{lacuna_kmedoids}
\alias{print.lacuna_kmedoids}
\title{k-Medoids Clustering of Data or of a Distance Matrix}
\description{
  Partitions the items into \code{k} clusters, each represented by one of
  its members (the medoid), from \code{nstart} random starts, keeping the
  partition with the smallest total distance to the medoids.
}
\usage{
lacuna_kmedoids(x, k, nstart = 1, metric = "meansquared", weights = NULL,
                byrow = TRUE, adjust = lacuna_adjust(), start = NULL,
                seed = NULL)
\method{print}{lacuna_kmedoids}(x, \dots)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing), or a
    \code{"dist"} object (then leave out \code{metric}, \code{weights},
    \code{byrow} and \code{adjust}); for \code{print}, a result.}
  \item{k}{number of clusters.}
  \item{nstart}{number of random starts.}
  \item{metric, weights, byrow, adjust}{as for \code{\link{lacuna_dist}}.}
  \item{start}{\code{NULL}, or one cluster number (1 .. k, none empty) per
    item to refine.}
  \item{seed}{as for \code{\link{lacuna_kmeans}}.}
  \item{\dots}{ignored.}
}
\value{A list of class \code{lacuna_kmedoids}, shaped like
  \code{cluster::pam}'s: \code{medoids} and \code{id.med} (item numbers of
  the medoids, increasing, named by the item labels), \code{clustering}
  (cluster 1 .. k of each item, cluster j being the one of
  \code{medoids[j]}), \code{objective} (total distance of the items to
  their medoids), \code{found}, \code{size}, \code{nstart}, \code{metric},
  \code{state} and \code{call}.}
\examples{
d <- lacuna_dist(votes_repub, "pearson")
fit <- lacuna_kmedoids(d, k = 4, nstart = 10, seed = 1)
fit
}
