# k-medoids on the data or on a dist object.

lacuna_kmedoids <- function(x, k, nstart = 1, metric = "meansquared",
                            weights = NULL, byrow = TRUE,
                            adjust = lacuna_adjust(), start = NULL, seed = NULL,
                            drop_empty = FALSE,
                            init = c("build", "random", "assignment")) {
  call <- match.call()
  if (!is.character(init) || anyNA(init) || length(init) < 1L)
    stop("'init' must be one of \"build\", \"random\", \"assignment\"", call. = FALSE)
  init <- match.arg(init)
  from_dist <- inherits(x, "dist")
  if (from_dist) {
    no_data_args_with_dist()
    items <- dist_size(x)
    labels <- attr(x, "Labels")
    metric_name <- attr(x, "method")
  } else {
    x <- data_arg(x)
    transpose <- byrow_arg(byrow)
    metric <- metric_arg(metric, peers = init != "assignment" && is.null(start))
    weights <- weights_arg(weights, feature_count(x, transpose))
    kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
    x <- kept$x
    weights <- kept$weights
    items <- item_count(x, transpose)
    labels <- item_labels(x, transpose)
    metric_name <- metric$name
  }
  if (items < 2L) stop("need at least two items, got ", items, call. = FALSE)
  begin <- start_arg(k, nstart, start, items)
  k <- begin$k
  passes <- begin$passes
  ids <- begin$ids
  state <- random_state(seed)
  # PAM unless a start is given or the alternating iteration is asked for.
  pam <- is.null(ids) && init != "assignment"
  if (pam) {
    if (from_dist && !all(is.finite(x)))
      stop("the distances must be finite (no Inf)", call. = FALSE)
    code <- if (init == "build") "b" else "r"
    if (init == "build") passes <- 1L
    result <- if (from_dist)
      .Call(lacuna_c_pam_from_distances, as.double(x), items, k, code, passes, state)
    else
      .Call(lacuna_c_pam, x, weights, k, transpose, metric$code, code, passes,
            adjust_switches(adjust), state)
    medoids <- result$medoids + 1L
    clustering <- result$ids + 1L
  } else {
    result <- if (from_dist)
      .Call(lacuna_c_kmedoids_from_distances, as.double(x), items, k, passes,
            ids, state)
    else
      .Call(lacuna_c_kmedoids, x, weights, k, transpose, passes, metric$code,
            ids, adjust_switches(adjust), state)
    medoid_of_item <- result$ids + 1L
    medoids <- sort(unique(medoid_of_item))
    clustering <- match(medoid_of_item, medoids)
  }
  names(clustering) <- labels
  names(medoids) <- labels[medoids]
  # What cluster::pam's objects carry, so silhouette(), clusplot() and
  # plot() take the result: the full dissimilarities (of the adjusted data
  # under the same measure), the per-cluster summary, isolation and
  # silhouette widths.
  d <- if (from_dist) x else
    lacuna_dist(x, metric = metric_name, weights = weights, byrow = byrow, adjust = adjust)
  square <- as.matrix(d)
  info <- pam_cluster_info(square, clustering, medoids)
  dimnames(info) <- list(NULL, c("size", "max_diss", "av_diss", "diameter", "separation"))
  isolation <- pam_isolation(square, clustering, k)
  names(isolation) <- seq_len(k)
  silinfo <- if (k > 1L && k < items) {
    widths <- lacuna_silhouette(d, clustering)
    pam_silinfo(clustering, as.integer(widths[, "neighbor"]),
                unname(widths[, "sil_width"]), labels)
  }
  items_as_rows <- if (from_dist) NULL else if (transpose) t(x) else x
  diss <- d
  class(diss) <- c("dissimilarity", "dist")
  structure(list(medoids = if (from_dist) (if (is.null(labels)) medoids else labels[medoids])
                           else items_as_rows[medoids, , drop = FALSE],
                 id.med = medoids, clustering = clustering,
                 objective = c(build = NA_real_, swap = result$error / items),
                 isolation = isolation, clusinfo = info, silinfo = silinfo,
                 diss = diss, call = call,
                 data = if (!is.null(items_as_rows) && !anyNA(items_as_rows)) items_as_rows,
                 total = result$error, found = result$found,
                 size = tabulate(clustering, k), nstart = passes, init = init,
                 metric = metric_name, metric_code = if (!from_dist) metric$code,
                 weights = if (!from_dist) weights, byrow = if (!from_dist) !transpose,
                 state = state),
            class = c("lacuna_kmedoids", "pam", "partition"))
}

print.lacuna_kmedoids <- function(x, ...) {
  shown <- if (is.null(names(x$clustering))) x$id.med else names(x$clustering)[x$id.med]
  cat(sprintf("k-medoids clustering (%s) with %d clusters of sizes %s\n",
              x$metric, length(x$id.med), paste(x$size, collapse = ", ")))
  cat("medoids:", paste(shown, collapse = ", "), "\n")
  cat(sprintf("total distance to the medoids: %.10g (reached by %d of %d starts)\n",
              x$total, x$found, max(1L, x$nstart)))
  invisible(x)
}

predict.lacuna_kmedoids <- function(object, newdata, ...) {
  if (is.null(object$metric_code))
    stop("a k-medoids result from a dist object has no data to measure new items by; ",
         "run lacuna_kmedoids on the data", call. = FALSE)
  x <- data_arg(newdata)
  transpose <- byrow_arg(object$byrow)
  medoids <- object$medoids
  features <- feature_count(x, transpose)
  if (features != ncol(medoids))
    stop(sprintf("'newdata' has %d features; the medoids have %d", features, ncol(medoids)),
         call. = FALSE)
  centres <- if (transpose) t(medoids) else medoids
  found <- .Call(lacuna_c_nearest_centroids, x, object$weights, transpose,
                 object$metric_code, centres, nrow(medoids))
  cluster <- found$ids + 1L
  names(cluster) <- item_labels(x, transpose)
  attr(cluster, "distance") <- found$distances
  cluster
}
