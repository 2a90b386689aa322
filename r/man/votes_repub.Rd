\name{votes_repub}
\alias{votes_repub}
\docType{data}
\title{Republican Votes in US Presidential Elections, 1856--1976}
\description{
  Percentage of votes for the Republican candidate in the 31 presidential
  elections from 1856 to 1976, by state.  A value is missing (\code{NA})
  where a state did not yet vote: 217 of the 1550 cells.
}
\usage{votes_repub}
\format{A numeric matrix of 50 rows (states) and 31 columns (elections,
  \code{X1856} to \code{X1976}).}
\source{The \code{votes.repub} data set of R's recommended package
  \pkg{cluster}, as kept in the lacuna repository's \file{data/votes_repub.tsv}.}
\examples{
dim(votes_repub)
sum(is.na(votes_repub))
}
\keyword{datasets}
