\name{lacuna_silhouette}
\alias{lacuna_silhouette}
\alias{lacuna_calinski_harabasz}
\alias{lacuna_davies_bouldin}
\alias{lacuna_cophenetic_correlation}
\title{Validity Indices of a Clustering}
\description{
  Silhouette widths (Rousseeuw 1987) from the data under any of the
  library's measures or from a distance matrix; the Calinski-Harabasz and
  Davies-Bouldin indices; the cophenetic correlation of a tree.
}
\usage{
lacuna_silhouette(x, cluster, metric = "euclidean", weights = NULL,
                  byrow = TRUE)
lacuna_calinski_harabasz(x, cluster, byrow = TRUE)
lacuna_davies_bouldin(x, cluster, byrow = TRUE)
lacuna_cophenetic_correlation(tree, d)
}
\arguments{
  \item{x}{numeric matrix or data frame (\code{NA} is missing); for
    \code{lacuna_silhouette} also a \code{"dist"} object.}
  \item{cluster}{one cluster label per item (numbers, a factor or
    strings), or a clustering result with a \code{cluster} or
    \code{clustering} component; 2 to n - 1 clusters.}
  \item{metric}{distance measure, by name or letter (see
    \code{\link{lacuna-package}}); missing values follow its rule.}
  \item{weights}{one weight per feature, or \code{NULL} for all 1.}
  \item{byrow}{\code{TRUE}: the rows are the items.}
  \item{tree}{an \code{"hclust"} object, e.g. from \code{\link{lacuna_hclust}}.}
  \item{d}{the distances the tree was built from: a \code{"dist"} object or
    a square matrix.}
}
\details{
  For item i of cluster A, a(i) is the mean distance to the other members of
  A, b(i) the smallest mean distance to the members of another cluster, and
  s(i) = (b - a) / max(a, b); 0 for an item alone in its cluster (as in
  \code{cluster::silhouette}).  On the same distances the widths are those
  of \code{cluster::silhouette}; computed in the library, on threads
  (\code{\link{lacuna_threads}}), without forming the distance matrix.

  Calinski-Harabasz is [B / (k - 1)] / [W / (n - k)] (B and W the between-
  and within-cluster sums of squares, so on complete data
  \code{(betweenss / (k - 1)) / (tot.withinss / (n - k))} of
  \code{stats::kmeans}); Davies-Bouldin the mean over the clusters of the
  largest (s_a + s_b) / d(c_a, c_b), s the mean Euclidean distance to the
  centroid.  They follow scikit-learn's definitions and rules (CH 1 when
  W = 0; DB 0 when all spreads or all centroid distances are 0).  With
  missing values the centroids and the overall mean come from the present
  values of each feature, and a squared distance is taken over the features
  present in both of its ends, scaled by F / F_shared (the rule of
  \code{stats::dist}).

  The cophenetic correlation is \code{cor(cophenetic(tree), d)}.
}
\value{
  \code{lacuna_silhouette}: an object of class \code{"silhouette"} as
  \code{cluster::silhouette} makes it (columns \code{cluster},
  \code{neighbor}, \code{sil_width}), so \code{summary()} and \code{plot()}
  of package cluster accept it.  The others: a number.
}
\examples{
x <- as.matrix(USArrests)
cl <- lacuna_kmeans(x, 3, nstart = 5)$cluster
s <- lacuna_silhouette(x, cl)
mean(s[, "sil_width"])
lacuna_calinski_harabasz(x, cl)
lacuna_davies_bouldin(x, cl)
lacuna_cophenetic_correlation(lacuna_hclust(x), lacuna_dist(x))
}
