\name{lacuna_weights}
\alias{lacuna_weights}
\title{Item Weights That Shrink with Crowding}
\description{
  One weight per item: \eqn{1 / (1 + \sum (1 - d/cutoff)^{exponent})} over
  the other items nearer than \code{cutoff}, so an item without close
  neighbours weighs 1.
}
\usage{
lacuna_weights(x, cutoff, exponent = 1, metric = "meansquared",
               weights = NULL, byrow = TRUE, adjust = lacuna_adjust(),
               drop_empty = FALSE)
}
\arguments{
  \item{x}{numeric matrix or data frame; \code{NA} is missing.}
  \item{cutoff}{distance below which another item counts as a neighbour.}
  \item{exponent}{power of each neighbour's closeness.}
  \item{metric, weights, byrow, adjust, drop_empty}{as for \code{\link{lacuna_dist}};
    \code{weights} are the feature weights of the distance.}
}
\value{A numeric vector, one weight in (0, 1] per item.}
\examples{
w <- lacuna_weights(votes_repub, cutoff = 0.2, metric = "pearson")
head(sort(w))
}
