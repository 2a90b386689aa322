\name{lacuna_random_state}
\alias{lacuna_random_state}
\title{The Library's Random Generator State}
\description{
  Reads or sets the two integers of the library's generator.  The
  randomised analyses set it themselves from their \code{seed} argument or
  from R's generator, so this is needed only to inspect it.
}
\usage{lacuna_random_state(state)}
\arguments{
  \item{state}{missing to read the state; otherwise what the \code{seed}
    argument of \code{\link{lacuna_kmeans}} takes.}
}
\value{The two state integers (invisibly when setting).}
\examples{
lacuna_random_state(c(12345, 67890))
lacuna_random_state()
}
