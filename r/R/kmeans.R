# k-means and k-medians.

centroid_codes <- c(mean = "a", median = "m")

lacuna_kmeans <- function(x, k, nstart = 1, method = "mean",
                          metric = "meansquared", weights = NULL, byrow = TRUE,
                          adjust = lacuna_adjust(), start = NULL, seed = NULL) {
  call <- match.call()
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  method <- code_arg(method, centroid_codes, "method")
  metric <- metric_arg(metric, peers = FALSE)
  items <- item_count(x, transpose)
  weights <- weights_arg(weights, feature_count(x, transpose))
  begin <- start_arg(k, nstart, start, items)
  k <- begin$k
  passes <- begin$passes
  ids <- begin$ids
  state <- random_state(seed)
  switches <- adjust_switches(adjust)
  result <- .Call(lacuna_c_kcluster, x, weights, k, transpose, passes,
                  method$code, metric$code, ids, switches, state)
  cluster <- result$ids + 1L
  names(cluster) <- item_labels(x, transpose)
  centers <- .Call(lacuna_c_centroids, x, k, result$ids, transpose,
                   method$code, switches)
  if (transpose) centers <- t(centers)
  dimnames(centers) <- list(seq_len(k), feature_labels(x, transpose))
  structure(list(cluster = cluster, centers = centers,
                 size = tabulate(cluster, k), error = result$error,
                 found = result$found, nstart = passes, method = method$name,
                 metric = metric$name, state = state, call = call),
            class = "lacuna_kmeans")
}

print.lacuna_kmeans <- function(x, ...) {
  cat(sprintf("k-%s clustering (%s) with %d clusters of sizes %s\n",
              if (x$method == "mean") "means" else "medians", x$metric,
              length(x$size), paste(x$size, collapse = ", ")))
  cat(sprintf("total distance to the centres: %.10g (reached by %d of %d starts)\n",
              x$error, x$found, max(1L, x$nstart)))
  cat("\nCluster centres:\n")
  print(x$centers, ...)
  invisible(x)
}
