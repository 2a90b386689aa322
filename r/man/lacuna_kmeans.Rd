\name{lacuna_kmeans}
\alias{lacuna_kmeans}
\alias{print.lacuna_kmeans}
\alias{predict.lacuna_kmeans}
\alias{fitted.lacuna_kmeans}
\title{k-Means and k-Medians Clustering of Data with Missing Values}
\description{
  Partitions the items into \code{k} clusters from \code{nstart} starts
  (greedy k-means++ seeds by default, random assignments, given centres
  or a given partition), keeping the partition with the smallest total
  distance of the items to their cluster's centre; \code{predict} assigns
  new items to the nearest centre.
}
\usage{
lacuna_kmeans(x, k, nstart = 10, init = "k-means++", single_moves = TRUE,
              method = "mean", metric = "meansquared", weights = NULL,
              byrow = TRUE, adjust = lacuna_adjust(), start = NULL,
              seed = NULL, drop_empty = FALSE)
\method{print}{lacuna_kmeans}(x, \dots)
\method{predict}{lacuna_kmeans}(object, newdata, \dots)
\method{fitted}{lacuna_kmeans}(object, method = c("centers", "classes"), \dots)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing); for
    \code{print}, a result.}
  \item{k}{number of clusters (may be left out when \code{init} is a
    matrix of centres).}
  \item{nstart}{number of starts; the best is kept.  The default, 10,
    gives totals at or below scikit-learn's default \code{KMeans()} (greedy
    k-means++ with 10 starts in its version 1.2) on separated blobs;
    \code{stats::kmeans} defaults to \code{nstart = 1}.}
  \item{init}{how each start is made: \code{"k-means++"} (greedy k-means++
    seeding, Arthur and Vassilvitskii 2007, as scikit-learn runs it: the
    first seed an item drawn at random, each further one the best of
    \eqn{2 + \lfloor \ln k \rfloor}{2 + floor(log(k))} candidates drawn with
    probability proportional to their squared distance to the nearest seed;
    every item starts with its nearest seed), \code{"assignment"} (a random
    assignment of the items to non-empty clusters, the C library's
    \code{CLibKcluster}; every centre then starts near the grand mean), or a
    numeric matrix of \code{k} centres, one row each, \code{NA} where a
    centre has no value (one pass from those centres: Lloyd's iteration).
    \code{stats::kmeans} takes \code{k} random items as centres.}
  \item{single_moves}{\code{TRUE} (default) ends every start with
    single-item moves (Hartigan and Wong 1979: an item goes to the cluster
    where moving it lowers the total most, until no move does), which reach
    lower totals than Lloyd's iteration alone; they apply to k-means under
    the Euclidean measure with every value present and change nothing
    elsewhere.  \code{stats::kmeans} defaults to Hartigan-Wong,
    scikit-learn to Lloyd.  \code{FALSE}: the passes of the C library's
    \code{CLibKcluster}.}
  \item{method}{\code{"mean"} (k-means, \code{"a"}) or \code{"median"}
    (k-medians, \code{"m"}).}
  \item{metric, weights, byrow, adjust, drop_empty}{as for \code{\link{lacuna_dist}}.}
  \item{start}{\code{NULL}, or one cluster number (1 .. k, none empty) per
    item: refine this partition instead of starting at random.}
  \item{seed}{\code{NULL} (the library's generator state is drawn from R's
    generator, so \code{set.seed()} governs it), one number (a result that
    does not depend on R's stream, which is left as it was), or the
    library's two state integers (as in the result's \code{state}).}
  \item{object}{a \code{lacuna_kmeans} result.}
  \item{newdata}{numeric matrix or data frame of items in the orientation
    of the fit (\code{byrow}), with the fit's features; compared with the
    centres as it is given (no adjustment).}
  \item{\dots}{passed to \code{print} for the centres.}
}
\value{A list of class \code{c("lacuna_kmeans", "kmeans")}: \code{cluster}
  (1 .. k per item), \code{centers} (k rows; \code{NA} where a cluster has
  no present value), and with \code{stats::kmeans}' meanings
  \code{totss}, \code{withinss}, \code{tot.withinss} and \code{betweenss}
  (squared Euclidean distances of the items, as clustered, to their
  centre and to the grand mean, over the values present), \code{iter}
  (\code{NA}: the library does not report its steps) and \code{ifault}
  (0); and lacuna's own \code{size}, \code{error} (total distance of
  the items to their centres under \code{metric}; items alone in a cluster
  add nothing), \code{found} (how many starts reached this partition),
  \code{nstart}, \code{method}, \code{metric}, \code{state} (the
  generator state used) and \code{call}.
  \code{predict} gives the nearest centre (1 .. k) of each item of
  \code{newdata} under the fit's metric and weights, the first of equally
  near ones, with the distances as attribute \code{"distance"};
  \code{fitted} gives each item's centre (\code{method = "centers"}) or
  cluster (\code{"classes"}), as for \code{stats::kmeans}.}
\examples{
set.seed(1)
fit <- lacuna_kmeans(votes_repub, k = 3, nstart = 10)
fit$size
fit$error
# The same seed, the same clustering:
set.seed(1)
identical(lacuna_kmeans(votes_repub, k = 3, nstart = 10)$cluster, fit$cluster)
# New items to the nearest centre:
predict(fit, votes_repub[1:5, ])
}
