\name{lacuna_som}
\alias{lacuna_som}
\alias{print.lacuna_som}
\alias{plot.lacuna_som}
\title{Self-Organising Map}
\description{
  Trains a rectangular map of \code{xdim} by \code{ydim} cells on the items
  and assigns every item to its closest cell.
}
\usage{
lacuna_som(x, xdim = 3, ydim = 3, iterations = 1000, tau = 0.02,
           metric = "meansquared", weights = NULL, byrow = TRUE,
           adjust = lacuna_adjust(), seed = NULL, drop_empty = FALSE)
\method{print}{lacuna_som}(x, \dots)
\method{plot}{lacuna_som}(x, type = c("codes", "counts"), main = NULL, \dots)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} missing); for
    \code{print} and \code{plot}, a map.}
  \item{xdim, ydim}{cells along the two axes of the grid.}
  \item{iterations}{training steps, one item each.}
  \item{tau}{initial learning rate; the rate and the neighbourhood radius
    shrink linearly to 0.}
  \item{metric, weights, byrow, adjust, drop_empty}{as for \code{\link{lacuna_dist}}.}
  \item{seed}{as for \code{\link{lacuna_kmeans}}.}
  \item{type}{\code{"codes"} draws each cell's code vector as a profile
    over the features; \code{"counts"} shades the cells by their number of
    items.  Both write the counts.}
  \item{main}{plot title.}
  \item{\dots}{ignored.}
}
\value{A list of class \code{lacuna_som}: \code{codes} (one row per cell,
  named \code{"x,y"}, one column per feature; cells are trained on items
  scaled to root mean square 1), \code{grid} (the x and y of each row of
  \code{codes}), \code{cells} (x and y of each item's cell), \code{unit}
  (each item's row of \code{codes}), \code{xdim}, \code{ydim},
  \code{iterations}, \code{tau}, \code{metric}, \code{state} and
  \code{call}.}
\examples{
map <- lacuna_som(votes_repub, xdim = 4, ydim = 3, iterations = 2000,
                  metric = "pearson", seed = 1)
map
plot(map)
plot(map, type = "counts")
}
