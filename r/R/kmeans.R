# k-means and k-medians.

centroid_codes <- c(mean = "a", median = "m")

start_codes <- c("k-means++" = "p", assignment = "a")

# The start: list(code, centres (k x features, or NULL), k).
init_arg <- function(init, k, features) {
  if (is.character(init) && length(init) == 1L && !is.na(init)) {
    key <- tolower(init)
    if (key %in% c("kmeans++", "k-means++")) key <- "k-means++"
    if (!key %in% names(start_codes))
      stop(sprintf("unknown init \"%s\": use \"k-means++\", \"assignment\" or a matrix ",
                 init), "of k centres (one row each)", call. = FALSE)
    return(list(code = start_codes[[key]], centres = NULL, name = key))
  }
  centres <- if (is.data.frame(init)) as.matrix(init) else init
  if (!is.numeric(centres) || !is.matrix(centres) || ncol(centres) != features ||
      nrow(centres) < 1L)
    stop("'init' must be \"k-means++\", \"assignment\" or a numeric matrix of ",
         sprintf("k rows and %d columns (one per feature)", features), call. = FALSE)
  storage.mode(centres) <- "double"
  if (any(is.infinite(centres)))
    stop("'init' centres must be finite (NA marks a missing value)", call. = FALSE)
  empty <- which(rowSums(!is.na(centres)) == 0L)
  if (length(empty))
    stop(sprintf("'init' centre %d has no value; every centre needs one", empty[1]),
         call. = FALSE)
  if (!is.null(k) && count_arg(k, "k") != nrow(centres))
    stop(sprintf("'init' holds %d centres but k is %d", nrow(centres), k), call. = FALSE)
  list(code = "c", centres = centres, name = "centres")
}

lacuna_kmeans <- function(x, k, nstart = 10, init = "k-means++", single_moves = TRUE,
                          method = "mean", metric = "meansquared", weights = NULL,
                          byrow = TRUE, adjust = lacuna_adjust(), start = NULL,
                          seed = NULL, drop_empty = FALSE) {
  call <- match.call()
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  method <- code_arg(method, centroid_codes, "method")
  metric <- metric_arg(metric)
  features <- feature_count(x, transpose)
  weights <- weights_arg(weights, features)
  kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
  x <- kept$x
  weights <- kept$weights
  items <- item_count(x, transpose)
  features <- feature_count(x, transpose)
  begin_init <- if (is.null(start)) init_arg(init, if (missing(k)) NULL else k, features)
                else list(code = "a", centres = NULL, name = "start")
  if (missing(k) && !is.null(begin_init$centres)) k <- nrow(begin_init$centres)
  begin <- start_arg(k, nstart, start, items)
  k <- begin$k
  passes <- if (begin_init$code == "c") 1L else begin$passes
  ids <- begin$ids
  state <- random_state(seed)
  switches <- adjust_switches(adjust)
  centres <- begin_init$centres
  if (!is.null(centres) && transpose) centres <- t(centres)
  result <- .Call(lacuna_c_kcluster, x, weights, k, transpose, passes,
                  method$code, metric$code, ids, switches, state, begin_init$code,
                  centres, flag_arg(single_moves, "single_moves"))
  cluster <- result$ids + 1L
  names(cluster) <- item_labels(x, transpose)
  centers <- .Call(lacuna_c_centroids, x, k, result$ids, transpose,
                   method$code, switches)
  if (transpose) centers <- t(centers)
  dimnames(centers) <- list(seq_len(k), feature_labels(x, transpose))
  # stats::kmeans' sums of squares, of the data as clustered: each item its
  # own cluster of one gives the adjusted items exactly.
  items <- item_count(x, transpose)
  as_clustered <- .Call(lacuna_c_centroids, x, items, seq_len(items) - 1L, transpose,
                        "a", switches)
  if (transpose) as_clustered <- t(as_clustered)
  as_clustered[is.nan(as_clustered)] <- NA
  sums <- kmeans_sums_of_squares(as_clustered, cluster, unname(centers))
  structure(list(cluster = cluster, centers = centers,
                 totss = sums$totss, withinss = sums$withinss,
                 tot.withinss = sums$tot.withinss, betweenss = sums$betweenss,
                 iter = NA_integer_, ifault = 0L,
                 size = tabulate(cluster, k), error = result$error,
                 found = result$found, nstart = passes, init = begin_init$name,
                 method = method$name, metric = metric$name, metric_code = metric$code,
                 weights = weights, byrow = !transpose, state = state, call = call),
            class = c("lacuna_kmeans", "kmeans"))
}

fitted.lacuna_kmeans <- function(object, method = c("centers", "classes"), ...) {
  method <- match.arg(method)
  if (method == "centers") object$centers[object$cluster, , drop = FALSE]
  else object$cluster
}

flag_arg <- function(value, what) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(sprintf("'%s' must be TRUE or FALSE", what), call. = FALSE)
  as.integer(value)
}

predict.lacuna_kmeans <- function(object, newdata, ...) {
  x <- data_arg(newdata)
  transpose <- byrow_arg(object$byrow)
  features <- feature_count(x, transpose)
  if (features != ncol(object$centers))
    stop(sprintf("'newdata' has %d features; the centres have %d", features,
                 ncol(object$centers)), call. = FALSE)
  centres <- object$centers
  centres[is.nan(centres)] <- NA
  if (transpose) centres <- t(centres)
  found <- .Call(lacuna_c_nearest_centroids, x, object$weights, transpose,
                 object$metric_code, centres, nrow(object$centers))
  cluster <- found$ids + 1L
  names(cluster) <- item_labels(x, transpose)
  attr(cluster, "distance") <- found$distances
  cluster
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
