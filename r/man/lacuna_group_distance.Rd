\name{lacuna_group_distance}
\alias{lacuna_group_distance}
\title{Distance Between Two Groups of Items}
\description{
  The distance between two groups of items: between their mean or median
  centroids, or the shortest, longest or average distance between a member
  of one and a member of the other.
}
\usage{
lacuna_group_distance(x, group1, group2, method = "mean",
                      metric = "meansquared", weights = NULL, byrow = TRUE,
                      adjust = lacuna_adjust())
}
\arguments{
  \item{x}{numeric matrix or data frame; \code{NA} is missing.}
  \item{group1, group2}{item numbers (1-based) or labels; the groups may
    overlap.}
  \item{method}{\code{"mean"} (\code{"a"}), \code{"median"} (\code{"m"}),
    \code{"single"} (\code{"s"}, shortest), \code{"complete"} (\code{"x"},
    longest) or \code{"average"} (\code{"v"}).}
  \item{metric, weights, byrow, adjust}{as for \code{\link{lacuna_dist}}.}
}
\value{The distance, a number.}
\examples{
lacuna_group_distance(votes_repub, c("Alabama", "Georgia"),
                      c("Maine", "Vermont"), method = "average",
                      metric = "pearson")
}
