# The distance matrix as a dist object.

lacuna_dist <- function(x, metric = "euclidean", weights = NULL, byrow = TRUE,
                        adjust = lacuna_adjust()) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  metric <- metric_arg(metric)
  items <- item_count(x, transpose)
  at_least_two_items(items, transpose)
  weights <- weights_arg(weights, feature_count(x, transpose))
  d <- .Call(lacuna_c_condensed_distances, x, weights, metric$code, transpose,
             adjust_switches(adjust))
  labels <- item_labels(x, transpose)
  structure(d, Size = items, Labels = labels, Diag = FALSE, Upper = FALSE,
            method = metric$name, call = match.call(), class = "dist")
}

# Checks a dist object and returns its size.
dist_size <- function(d) {
  size <- attr(d, "Size")
  if (is.null(size) || length(d) != size * (size - 1) / 2)
    stop("'d' is not a valid dist object (length does not match its Size)",
         call. = FALSE)
  if (anyNA(d))
    stop("the distance matrix holds NA; the clustering needs every distance",
         call. = FALSE)
  as.integer(size)
}
