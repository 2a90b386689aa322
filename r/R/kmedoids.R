# k-medoids on the data or on a dist object.

lacuna_kmedoids <- function(x, k, nstart = 1, metric = "meansquared",
                            weights = NULL, byrow = TRUE,
                            adjust = lacuna_adjust(), start = NULL, seed = NULL) {
  call <- match.call()
  from_dist <- inherits(x, "dist")
  if (from_dist) {
    no_data_args_with_dist()
    items <- dist_size(x)
    labels <- attr(x, "Labels")
    metric_name <- attr(x, "method")
  } else {
    x <- data_arg(x)
    transpose <- byrow_arg(byrow)
    metric <- metric_arg(metric, peers = FALSE)
    items <- item_count(x, transpose)
    weights <- weights_arg(weights, feature_count(x, transpose))
    labels <- item_labels(x, transpose)
    metric_name <- metric$name
  }
  if (items < 2L) stop("need at least two items, got ", items, call. = FALSE)
  begin <- start_arg(k, nstart, start, items)
  k <- begin$k
  passes <- begin$passes
  ids <- begin$ids
  state <- random_state(seed)
  result <- if (from_dist)
    .Call(lacuna_c_kmedoids_from_distances, as.double(x), items, k, passes,
          ids, state)
  else
    .Call(lacuna_c_kmedoids, x, weights, k, transpose, passes, metric$code,
          ids, adjust_switches(adjust), state)
  medoid_of_item <- result$ids + 1L
  medoids <- sort(unique(medoid_of_item))
  clustering <- match(medoid_of_item, medoids)
  names(clustering) <- labels
  names(medoids) <- labels[medoids]
  structure(list(medoids = medoids, id.med = medoids, clustering = clustering,
                 objective = result$error, found = result$found,
                 size = tabulate(clustering, k), nstart = passes,
                 metric = metric_name, state = state, call = call),
            class = "lacuna_kmedoids")
}

print.lacuna_kmedoids <- function(x, ...) {
  shown <- if (is.null(names(x$medoids))) x$medoids else names(x$medoids)
  cat(sprintf("k-medoids clustering (%s) with %d clusters of sizes %s\n",
              x$metric, length(x$medoids), paste(x$size, collapse = ", ")))
  cat("medoids:", paste(shown, collapse = ", "), "\n")
  cat(sprintf("total distance to the medoids: %.10g (reached by %d of %d starts)\n",
              x$objective, x$found, max(1L, x$nstart)))
  invisible(x)
}
