\name{lacuna_kmedoids}
\alias{lacuna_kmedoids}
\alias{print.lacuna_kmedoids}
\alias{predict.lacuna_kmedoids}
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
lacuna_kmedoids(x, k, nstart = 1, metric = "meansquared", weights = NULL,
                byrow = TRUE, adjust = lacuna_adjust(), start = NULL,
                seed = NULL, drop_empty = FALSE,
                init = c("build", "random", "assignment"))
\method{print}{lacuna_kmedoids}(x, \dots)
\method{predict}{lacuna_kmedoids}(object, newdata, \dots)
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
  \item{object}{a \code{lacuna_kmedoids} result of a fit on data.}
  \item{newdata}{numeric matrix or data frame of items in the orientation
    of the fit, with the fit's features (no adjustment).}
  \item{\dots}{ignored.}
}
\value{An object of class \code{c("lacuna_kmedoids", "pam", "partition")}
  with \code{cluster::pam}'s fields and meanings, so that
  \code{cluster::silhouette()}, \code{cluster::clusplot()} and
  \code{plot()} take it: \code{medoids} (for data, the medoids' rows;
  for a \code{dist}, their labels or numbers), \code{id.med} (item
  numbers of the medoids, increasing), \code{clustering} (cluster 1 .. k
  of each item, cluster j being the one of \code{id.med[j]}),
  \code{objective} (\code{c(build, swap)}: the mean distance of the items
  to their medoids after the search; \code{build} is \code{NA}, as the
  library reports only the end), \code{isolation}, \code{clusinfo},
  \code{silinfo} (silhouette widths, for 1 < k < items), \code{diss}
  (the dissimilarities), \code{call} and \code{data} (the items as rows,
  when no value is missing); and lacuna's own \code{total} (the total
  distance of the items to their medoids), \code{found} (the starts that
  reached the returned medoids; 1 for \code{"build"}), \code{size},
  \code{nstart}, \code{init}, \code{metric} and \code{state}.
  \code{predict} (for a fit on data) gives the nearest medoid (1 .. k) of
  each item of \code{newdata} under the fit's metric and weights, with the
  distances as attribute \code{"distance"}.}
\examples{
d <- lacuna_dist(votes_repub, "pearson")
fit <- lacuna_kmedoids(d, k = 4)
fit
lacuna_kmedoids(d, k = 4, init = "random", nstart = 10, seed = 1)
}
