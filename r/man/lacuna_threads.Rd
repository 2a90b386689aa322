\name{lacuna_threads}
\alias{lacuna_threads}
\title{Threads the Library May Use}
\description{
  Reads or sets how many threads the library may use for work that splits
  into independent parts.  The results are the same bits for every count;
  the default, 1, starts no thread.
}
\usage{lacuna_threads(count)}
\arguments{
  \item{count}{missing to read the setting; otherwise a whole number of at
    least 1.}
}
\value{The setting (invisibly when setting).}
\examples{
lacuna_threads()
old <- lacuna_threads()
lacuna_threads(2)
lacuna_threads(old)
}
