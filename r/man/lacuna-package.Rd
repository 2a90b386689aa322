\name{lacuna-package}
\alias{lacuna-package}
\alias{lacuna}
\docType{package}
\title{Clustering, Self-Organising Maps and PCA of Data with Missing Values}
\description{
  R interface to the lacuna library.  Every analysis takes a numeric matrix
  or data frame in which \code{NA} marks a missing value; the distance
  measures compare two items over the features present in both.

  Shared arguments:
  \describe{
    \item{\code{metric}}{one of \code{"euclidean"} (\code{"E"}, as
      \code{dist()}: with \code{NA}, the sum over the features present in
      both scaled by F / shared), \code{"sqeuclidean"} (\code{"q"}, its
      square), \code{"manhattan"} (\code{"B"}, also \code{"cityblock"}),
      \code{"meansquared"} (\code{"e"}, the library's weighted mean of the
      squared differences, no square root), \code{"meanabsolute"}
      (\code{"b"}, the weighted mean of the absolute differences),
      \code{"pearson"} (\code{"c"}, 1 - correlation), \code{"abspearson"}
      (\code{"a"}), \code{"uncentered"} (\code{"u"}), \code{"absuncentered"}
      (\code{"x"}), \code{"spearman"} (\code{"s"}) or \code{"kendall"}
      (\code{"k"}, 1 - tau-b).  The rank measures ignore \code{weights}.
      \code{lacuna_dist} and \code{lacuna_hclust} take all of them and
      default to \code{"euclidean"}, as \code{dist()} does; the other
      analyses do not take \code{dist()}'s three yet and default to
      \code{"meansquared"}.  Items with no feature present in both are at
      distance 0 (\code{dist()} gives \code{NA}).}
    \item{\code{weights}}{one weight per feature (default all 1).}
    \item{\code{byrow}}{\code{TRUE}: the rows are the items; \code{FALSE}:
      the columns.}
    \item{\code{adjust}}{a \code{\link{lacuna_adjust}} record: logarithm,
      centring and normalisation applied before the analysis.}
    \item{\code{seed}}{randomised analyses draw the library's generator
      state from R's generator, so \code{set.seed()} makes them repeatable;
      \code{seed} gives a result that does not depend on R's stream.}
  }
}
\seealso{
  \code{\link{lacuna_hclust}}, \code{\link{lacuna_dist}},
  \code{\link{lacuna_kmeans}}, \code{\link{lacuna_kmedoids}},
  \code{\link{lacuna_prcomp}}, \code{\link{lacuna_som}},
  \code{\link{votes_repub}}.
}
\examples{
tree <- lacuna_hclust(votes_repub, metric = "pearson")
cutree(tree, k = 3)[1:6]
}
\keyword{package}
