\name{lacuna_prcomp}
\alias{lacuna_prcomp}
\title{Principal Components as a prcomp Object}
\description{
  Principal component analysis through the library's singular value
  decomposition of the (centred, optionally scaled) data.
}
\usage{
lacuna_prcomp(x, center = TRUE, scale. = FALSE, retx = TRUE, rank. = NULL,
              missing = c("error", "iterative"), regularized = TRUE,
              tol = 1e-6, max_iter = 1000L)
}
\arguments{
  \item{x}{numeric matrix or data frame without infinite values; missing
    values (\code{NA}) need \code{missing = "iterative"}.}
  \item{center, scale.}{as for \code{prcomp}: centre (and scale) the
    columns first.}
  \item{retx}{return the scores \code{x}.}
  \item{rank.}{components to keep, as for \code{prcomp}: by default all
    of them; with \code{missing = "iterative"} 2 (missMDA
    \code{imputePCA}'s default), which is also the rank of the fit that
    fills the holes.}
  \item{missing}{\code{"error"} (the default) refuses \code{NA};
    \code{"iterative"} fills the holes by iterative PCA: start from the
    column means, then decompose, refill every hole from the leading
    \code{rank.} components and repeat until the filled values settle.}
  \item{regularized}{with \code{missing = "iterative"}: shrink the
    singular values of the fit (regularised iterative PCA, Josse and Husson
    2012; missMDA's default); \code{FALSE} is the plain EM iteration.}
  \item{tol}{stop when the sum of squared changes of the filled values is
    at most \code{tol} times the centred matrix's sum of squares.}
  \item{max_iter}{the most decompositions to make; a warning says when
    the filled values had not settled by then.}
}
\details{
  With \code{missing = "error"} the decomposition needs complete data:
  \code{NA} is an error that says where the first one is.  With
  \code{missing = "iterative"} the components are those of the completed
  data (centred on its means; with \code{scale. = TRUE} each column is
  divided by the standard deviation of its present values).
}
\value{A \code{"prcomp"} object (\code{sdev}, \code{rotation}, \code{center},
  \code{scale}, \code{x}), with the singular values as \code{d}, so
  \code{summary}, \code{predict}, \code{biplot} and \code{screeplot} work.
  With \code{missing = "iterative"} also \code{completed} (the data with
  its holes filled), \code{iterations} and \code{converged}.}
\examples{
pca <- lacuna_prcomp(USArrests, scale. = TRUE)
summary(pca)
biplot(pca, cex = 0.6)
# Missing values are filled on request:
filled <- lacuna_prcomp(votes_repub, rank. = 2, missing = "iterative")
filled$completed[1:3, 1:4]
# or left out:
complete <- votes_repub[complete.cases(votes_repub), ]
dim(lacuna_prcomp(complete)$x)
}
