\name{lacuna_prcomp}
\alias{lacuna_prcomp}
\title{Principal Components as a prcomp Object}
\description{
  Principal component analysis through the library's singular value
  decomposition of the (centred, optionally scaled) data.
}
\usage{
lacuna_prcomp(x, center = TRUE, scale. = FALSE, retx = TRUE)
}
\arguments{
  \item{x}{numeric matrix or data frame without missing or infinite
    values.}
  \item{center, scale.}{as for \code{prcomp}: centre (and scale) the
    columns first.}
  \item{retx}{return the scores \code{x}.}
}
\details{
  The decomposition needs complete data: \code{NA} is an error that says
  where the first one is; remove or impute missing values first.
}
\value{A \code{"prcomp"} object (\code{sdev}, \code{rotation}, \code{center},
  \code{scale}, \code{x}), with the singular values as \code{d}, so
  \code{summary}, \code{predict}, \code{biplot} and \code{screeplot} work.}
\examples{
pca <- lacuna_prcomp(USArrests, scale. = TRUE)
summary(pca)
biplot(pca, cex = 0.6)
# Missing values must go first:
complete <- votes_repub[complete.cases(votes_repub), ]
dim(lacuna_prcomp(complete)$x)
}
