\name{lacuna_version}
\alias{lacuna_version}
\title{Version of the Loaded Library}
\description{The version of the lacuna shared library the package loaded.}
\usage{lacuna_version()}
\value{A \code{numeric_version}, e.g. \code{1.2.0}.}
\examples{
lacuna_version()
lacuna_version() >= "1.1"
}
