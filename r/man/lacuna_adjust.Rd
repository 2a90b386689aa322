\name{lacuna_adjust}
\alias{lacuna_adjust}
\alias{print.lacuna_adjust}
\title{Data Adjustment Before an Analysis}
\description{
  Describes how the library adjusts a copy of the data before an analysis:
  first the base-2 logarithm of every value (values that are not positive
  become missing), then each row, then each column centred on the mean or
  the median of its present values and divided by the root of its sum of
  squares.  The data passed in is never changed.
}
\usage{
lacuna_adjust(log2 = FALSE, center_rows = c("none", "mean", "median"),
              normalize_rows = FALSE,
              center_columns = c("none", "mean", "median"),
              normalize_columns = FALSE)
\method{print}{lacuna_adjust}(x, \dots)
}
\arguments{
  \item{log2}{take the base-2 logarithm first.}
  \item{center_rows, center_columns}{subtract the mean or the median of the
    present values of each row (column).}
  \item{normalize_rows, normalize_columns}{scale each row (column) to unit
    sum of squares.}
  \item{x}{a \code{lacuna_adjust} record.}
  \item{\dots}{ignored.}
}
\value{A record of class \code{lacuna_adjust} for the \code{adjust}
  argument of the analyses.}
\examples{
adjust <- lacuna_adjust(center_rows = "median", normalize_rows = TRUE)
adjust
d <- lacuna_dist(votes_repub, adjust = adjust)
}
