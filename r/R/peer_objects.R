# The fields R's own partition objects carry, with their meanings, so that
# the functions written for stats::kmeans and cluster::pam results take
# lacuna's.

# Within-cluster, total and between-cluster sums of squares, as
# stats::kmeans reports them: squared Euclidean distances of the items (rows
# of `items`) to their cluster's centre and to the grand mean.  A missing
# value adds nothing; the grand mean is over each feature's present values.
kmeans_sums_of_squares <- function(items, cluster, centers) {
  k <- nrow(centers)
  deviation <- items - centers[cluster, , drop = FALSE]
  withinss <- vapply(seq_len(k), function(j)
    sum(deviation[cluster == j, , drop = FALSE]^2, na.rm = TRUE), 0)
  grand_mean <- colMeans(items, na.rm = TRUE)
  totss <- sum(sweep(items, 2L, grand_mean)^2, na.rm = TRUE)
  tot.withinss <- sum(withinss)
  list(withinss = withinss, tot.withinss = tot.withinss, totss = totss,
       betweenss = totss - tot.withinss)
}

# The summary cluster::pam keeps per cluster, from the full dissimilarity
# matrix `d` (a square matrix), the clustering and the medoid of each
# cluster: size, the largest and the mean dissimilarity to the medoid, the
# diameter and the separation (the smallest dissimilarity to an item of
# another cluster).
pam_cluster_info <- function(d, clustering, id.med) {
  k <- length(id.med)
  info <- t(vapply(seq_len(k), function(j) {
    members <- which(clustering == j)
    others <- which(clustering != j)
    to_medoid <- d[members, id.med[j]]
    c(size = length(members), max_diss = max(to_medoid), av_diss = mean(to_medoid),
      diameter = if (length(members) > 1L) max(d[members, members]) else 0,
      separation = if (length(others)) min(d[members, others]) else NA_real_)
  }, numeric(5)))
  info
}

# Isolation of each cluster as cluster::pam defines it: "L*" when every
# member's largest dissimilarity within the cluster is below its smallest
# to the items outside it, "L" when the cluster's diameter is below its
# separation, "no" otherwise.
pam_isolation <- function(d, clustering, k) {
  level <- vapply(seq_len(k), function(j) {
    members <- which(clustering == j)
    others <- which(clustering != j)
    if (!length(others)) return("no")
    inside <- d[members, members, drop = FALSE]
    outside <- d[members, others, drop = FALSE]
    if (all(apply(inside, 1L, max) < apply(outside, 1L, min))) "L*"
    else if (max(inside) < min(outside)) "L"
    else "no"
  }, "")
  factor(level, levels = c("no", "L", "L*"), labels = c("no", "L", "L*"))
}

# Silhouette information as cluster::pam keeps it: the widths ordered by
# cluster and, within a cluster, by decreasing width, as a matrix with the
# columns cluster, neighbor and sil_width; the mean width per cluster and
# overall.  `widths` holds each item's width, `neighbor` its nearest other
# cluster.
pam_silinfo <- function(clustering, neighbor, widths, labels) {
  k <- max(clustering)
  order <- order(clustering, -widths)
  table <- cbind(cluster = clustering, neighbor = neighbor, sil_width = widths)[order, ,
                                                                              drop = FALSE]
  rownames(table) <- if (is.null(labels)) order else labels[order]
  list(widths = table,
       clus.avg.widths = vapply(seq_len(k), function(j) mean(widths[clustering == j]), 0),
       avg.width = mean(widths))
}
