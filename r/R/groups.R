# Centroids, medoids and distances of given groups of items.

lacuna_centroids <- function(x, cluster, method = "mean", byrow = TRUE,
                             adjust = lacuna_adjust()) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  method <- code_arg(method, centroid_codes, "method")
  clustering <- clustering_arg(cluster, item_count(x, transpose))
  centers <- .Call(lacuna_c_centroids, x, clustering$k, clustering$ids,
                   transpose, method$code, adjust_switches(adjust))
  if (transpose) centers <- t(centers)
  dimnames(centers) <- list(seq_len(clustering$k), feature_labels(x, transpose))
  centers
}

lacuna_medoids <- function(d, cluster) {
  if (!inherits(d, "dist"))
    stop("'d' must be a dist object, e.g. from lacuna_dist()", call. = FALSE)
  items <- dist_size(d)
  clustering <- clustering_arg(cluster, items)
  result <- .Call(lacuna_c_medoids, as.double(d), items, clustering$k,
                  clustering$ids)
  empty <- !(seq_len(clustering$k) %in% (clustering$ids + 1L))
  medoid <- ifelse(empty, NA_integer_, result$medoids + 1L)
  error <- ifelse(empty, NA_real_, result$errors)
  labels <- attr(d, "Labels")
  data.frame(cluster = seq_len(clustering$k), medoid = medoid,
             label = if (is.null(labels)) medoid else labels[medoid],
             distance_sum = error)
}

group_codes <- c(mean = "a", median = "m", single = "s", complete = "x",
                 average = "v")

lacuna_group_distance <- function(x, group1, group2, method = "mean",
                                  metric = "meansquared", weights = NULL,
                                  byrow = TRUE, adjust = lacuna_adjust()) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  method <- code_arg(method, group_codes, "method")
  metric <- metric_arg(metric, peers = FALSE)
  items <- item_count(x, transpose)
  labels <- item_labels(x, transpose)
  group1 <- items_arg(group1, labels, items, "group1")
  group2 <- items_arg(group2, labels, items, "group2")
  empty_arg(x, NULL, transpose, adjust, FALSE)
  if (method$code == "m" && max(length(group1), length(group2)) > items)
    stop(sprintf("the median method takes groups of at most %d entries (the item count)",
                 items), call. = FALSE)
  weights <- weights_arg(weights, feature_count(x, transpose))
  .Call(lacuna_c_group_distance, x, weights, group1, group2, metric$code,
        method$code, transpose, adjust_switches(adjust))
}

lacuna_weights <- function(x, cutoff, exponent = 1, metric = "meansquared",
                           weights = NULL, byrow = TRUE, adjust = lacuna_adjust(),
                           drop_empty = FALSE) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  metric <- metric_arg(metric, peers = FALSE)
  for (what in c("cutoff", "exponent")) {
    value <- get(what)
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value))
      stop(sprintf("'%s' must be one finite number", what), call. = FALSE)
  }
  weights <- weights_arg(weights, feature_count(x, transpose))
  kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
  x <- kept$x
  weights <- kept$weights
  w <- .Call(lacuna_c_weights, x, weights, transpose, metric$code,
             as.double(cutoff), as.double(exponent), adjust_switches(adjust))
  names(w) <- item_labels(x, transpose)
  w
}
