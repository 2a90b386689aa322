\name{lacuna_dist}
\alias{lacuna_dist}
\title{Distance Matrix of Data with Missing Values}
\description{
  The distances between all pairs of items under one of the library's eight
  measures, each pair compared over the features present in both.
}
\usage{
lacuna_dist(x, metric = "euclidean", weights = NULL, byrow = TRUE,
            adjust = lacuna_adjust(), drop_empty = FALSE)
}
\arguments{
  \item{x}{numeric matrix or data frame; \code{NA} is missing.}
  \item{metric}{distance measure, by name or letter (see
    \code{\link{lacuna-package}}).}
  \item{weights}{one weight per feature, or \code{NULL} for all 1.}
  \item{byrow}{\code{TRUE} compares rows, \code{FALSE} columns.}
  \item{adjust}{data adjustment, see \code{\link{lacuna_adjust}}.}
  \item{drop_empty}{an item or feature with no present value (after the
    logarithm, if \code{adjust} takes it) would be at distance 0 from
    everything, and is an error; \code{TRUE} leaves such rows and columns
    out instead, with a warning naming them.}
}
\details{
  Infinite values, negative, infinite or all-zero weights are errors
  (\code{NA} and \code{NaN} are missing values).
  \code{"euclidean"} (the default) and \code{"manhattan"} are
  \code{dist()}'s, \code{NA} rule included (the sum over the features
  present in both, times F / shared); \code{"meansquared"} is the library's
  weighted mean of squared differences, without square root: on complete
  data with unit weights \code{dist(x)^2 / ncol(x)}.  Two items that share no
  present feature are
  at distance 0; the correlation and rank measures give 1 where the shared
  values of one item are constant (no correlation is defined).
}
\value{A \code{"dist"} object with the item labels and \code{method} the
  measure's name; \code{hclust}, \code{cluster::pam},
  \code{\link{lacuna_hclust}} and \code{\link{lacuna_kmedoids}} accept it.}
\examples{
d <- lacuna_dist(votes_repub, "pearson")
round(as.matrix(d)[1:4, 1:4], 3)
}
