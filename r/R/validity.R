# Validity indices of a clustering: silhouette widths, Calinski-Harabasz,
# Davies-Bouldin and the cophenetic correlation of a tree.

# Cluster labels of any kind (a vector, a factor, or a clustering result)
# as 0-based ids, their values and k, with 2 <= k <= n - 1.
validity_labels <- function(cluster, items) {
  if (is.list(cluster)) {
    cluster <- if (!is.null(cluster$clustering)) cluster$clustering else cluster$cluster
  }
  if (is.null(cluster) || length(cluster) != items || anyNA(cluster))
    stop(sprintf("'cluster' needs one cluster label per item (%d items), without NA",
                 items), call. = FALSE)
  values <- sort(unique(cluster))
  k <- length(values)
  if (k < 2L || k > items - 1L)
    stop(sprintf("'cluster' names %d clusters; a validity index needs 2 .. %d",
                 k, items - 1L), call. = FALSE)
  list(ids = match(cluster, values) - 1L, values = values, k = k)
}

lacuna_silhouette <- function(x, cluster, metric = "euclidean", weights = NULL,
                              byrow = TRUE) {
  if (inherits(x, "dist")) {
    items <- dist_size(x)
    labels <- validity_labels(cluster, items)
    r <- .Call(lacuna_c_silhouette_from_distances, as.double(x), items,
               labels$ids, labels$k)
    names <- attr(x, "Labels")
  } else {
    x <- data_arg(x)
    transpose <- byrow_arg(byrow)
    metric <- metric_arg(metric)
    items <- item_count(x, transpose)
    at_least_two_items(items, transpose)
    labels <- validity_labels(cluster, items)
    weights <- weights_arg(weights, feature_count(x, transpose))
    r <- .Call(lacuna_c_silhouette, x, weights, metric$code, transpose,
               labels$ids, labels$k)
    names <- item_labels(x, transpose)
  }
  own <- labels$ids + 1L
  out <- cbind(cluster = own, neighbor = r$neighbors, sil_width = r$widths)
  if (is.numeric(labels$values)) {
    out[, "cluster"] <- labels$values[own]
    out[, "neighbor"] <- labels$values[r$neighbors]
  }
  rownames(out) <- names
  structure(out, Ordered = FALSE, call = match.call(), class = "silhouette")
}

# Items x features with NA for missing, and the labels.
validity_data <- function(x, cluster, byrow) {
  x <- data_arg(x)
  if (!byrow_arg(byrow) == 0L) x <- t(x)
  empty <- which(rowSums(!is.na(x)) == 0L)
  if (length(empty))
    stop(sprintf("item %d has no present value", empty[1L]), call. = FALSE)
  if (any(is.infinite(x)))
    stop("the data hold an infinite value", call. = FALSE)
  list(x = x, labels = validity_labels(cluster, nrow(x)))
}

# Squared Euclidean distances of the rows of a to the rows of b over the
# features present in both, scaled by F / F_shared (stats::dist's rule).
scaled_squares <- function(a, b) {
  d <- a - b
  shared <- rowSums(!is.na(d))
  total <- rowSums(d * d, na.rm = TRUE)
  ifelse(shared > 0, total * (ncol(a) / pmax(shared, 1)), NA_real_)
}

cluster_means <- function(x, ids, k) {
  t(vapply(seq_len(k), function(c) colMeans(x[ids == c - 1L, , drop = FALSE], na.rm = TRUE),
           numeric(ncol(x))))
}

lacuna_calinski_harabasz <- function(x, cluster, byrow = TRUE) {
  v <- validity_data(x, cluster, byrow)
  x <- v$x
  ids <- v$labels$ids
  k <- v$labels$k
  n <- nrow(x)
  centers <- cluster_means(x, ids, k)
  centers[is.nan(centers)] <- NA_real_
  overall <- colMeans(x, na.rm = TRUE)
  within <- sum(scaled_squares(x, centers[ids + 1L, , drop = FALSE]), na.rm = TRUE)
  sizes <- tabulate(ids + 1L, k)
  between <- sum(sizes * scaled_squares(centers, matrix(overall, k, ncol(x), byrow = TRUE)),
                 na.rm = TRUE)
  if (within == 0) return(1)
  between * (n - k) / (within * (k - 1))
}

lacuna_davies_bouldin <- function(x, cluster, byrow = TRUE) {
  v <- validity_data(x, cluster, byrow)
  x <- v$x
  ids <- v$labels$ids
  k <- v$labels$k
  centers <- cluster_means(x, ids, k)
  centers[is.nan(centers)] <- NA_real_
  to_own <- sqrt(scaled_squares(x, centers[ids + 1L, , drop = FALSE]))
  spread <- as.vector(tapply(to_own, factor(ids, levels = 0:(k - 1L)), mean))
  between <- matrix(0, k, k)
  for (a in seq_len(k)) {
    between[a, ] <- sqrt(scaled_squares(matrix(centers[a, ], k, ncol(x), byrow = TRUE),
                                        centers))
  }
  if (all(abs(spread) <= 1e-8) || all(abs(between) <= 1e-8)) return(0)
  between[between == 0] <- Inf
  mean(apply((outer(spread, spread, "+")) / between, 1L, max))
}

lacuna_cophenetic_correlation <- function(tree, d) {
  if (!inherits(tree, "hclust"))
    stop("'tree' must be an hclust object (lacuna_hclust or stats::hclust)", call. = FALSE)
  if (is.matrix(d)) d <- stats::as.dist(d)
  if (!inherits(d, "dist") || attr(d, "Size") != length(tree$order))
    stop(sprintf("'d' must be a dist object (or square matrix) of the tree's %d items",
                 length(tree$order)), call. = FALSE)
  stats::cor(as.vector(stats::cophenetic(tree)), as.vector(d))
}
