\name{lacuna_kmedoids}
\alias{lacuna_kmedoids}
\alias{print.lacuna_kmedoids}
\title{k-Medoids Clustering of Data or of a Distance Matrix}
\description{
  Partitions the items into \code{k} clusters, each represented by one of
  its members (the medoid), every item in the cluster of its nearest
  medoid, lowering the total distance of the items to their medoids.  By
  default this is PAM (Kaufman and Rousseeuw 1990) as
  \code{cluster::pam} runs it by default: BUILD, then SWAP until no
  single swap of a medoid for another item lowers the total.
}
\usage{
lacuna_kmedoids(x, k, nstart = 1, metric = "euclidean", weights = NULL,
                byrow = TRUE, adjust = lacuna_adjust(), start = NULL,
                seed = NULL, drop_empty = FALSE,
                init = c("build", "random", "assignment"))
\method{print}{lacuna_kmedoids}(x, \dots)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing), or a
    \code{"dist"} object (then leave out \code{metric}, \code{weights},
    \code{byrow} and \code{adjust}); for \code{print}, a result.}
  \item{k}{number of clusters.}
  \item{nstart}{number of random starts for \code{init = "random"} and
    \code{"assignment"}.}
  \item{metric, weights, byrow, adjust, drop_empty}{as for \code{\link{lacuna_dist}}.}
  \item{start}{\code{NULL}, or one cluster number (1 .. k, none empty) per
    item to refine.}
  \item{seed}{as for \code{\link{lacuna_kmeans}}.}
  \item{init}{how the search starts.  \code{"build"} (the default, as
    \code{cluster::pam}'s default): PAM's BUILD, deterministic, the medoids
    chosen one by one, each the item giving the lowest total with those
    chosen before; then SWAP, the best swap at a time (equal totals to the
    lowest item numbers).  \code{"random"}: \code{nstart} sets of \code{k}
    distinct items drawn at random, each followed by SWAP, the first with
    the lowest total kept (\code{cluster::pam(variant = "faster")} also
    starts at random, from one start).  \code{"assignment"}: the earlier
    iteration, from \code{nstart} random assignments, between the
    clusters' medoids and the items' nearest medoid, without SWAP (also the
    method that refines a \code{start}).}
  \item{\dots}{ignored.}
}
\value{A list of class \code{lacuna_kmedoids}, shaped like
  \code{cluster::pam}'s: \code{medoids} and \code{id.med} (item numbers of
  the medoids, increasing, named by the item labels), \code{clustering}
  (cluster 1 .. k of each item, cluster j being the one of
  \code{medoids[j]}), \code{objective} (total distance of the items to
  their medoids; \code{cluster::pam}'s \code{objective} is this total
  divided by the number of items), \code{found} (the starts that reached
  the returned medoids; 1 for \code{"build"}), \code{size}, \code{nstart},
  \code{metric}, \code{state} and \code{call}.}
\examples{
d <- lacuna_dist(votes_repub, "pearson")
fit <- lacuna_kmedoids(d, k = 4)
fit
lacuna_kmedoids(d, k = 4, init = "random", nstart = 10, seed = 1)
}
