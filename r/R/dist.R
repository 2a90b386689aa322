# The distance matrix as a dist object.

lacuna_dist <- function(x, metric = "euclidean", weights = NULL, byrow = TRUE,
                        adjust = lacuna_adjust(), drop_empty = FALSE) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  metric <- metric_arg(metric)
  weights <- weights_arg(weights, feature_count(x, transpose))
  kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
  x <- kept$x
  weights <- kept$weights
  items <- item_count(x, transpose)
  at_least_two_items(items, transpose)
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
  # A few ulps below 0 is rounding residue (the library's own correlation
  # distances, 1 - r, for nearly collinear items), taken as it is.
  residue <- 1e-12 * max(1, abs(d[is.finite(d)]))
  bad <- which(!is.finite(d) | d < -residue)
  if (length(bad)) {
    pair <- dist_pair(bad[1L], size)
    labels <- attr(d, "Labels")
    shown <- if (is.null(labels)) pair else sprintf("%d (\"%s\")", pair, labels[pair])
    stop(sprintf("the distance between items %s and %s is %s: distances must be finite and >= 0",
                 shown[1L], shown[2L], format(d[bad[1L]])), call. = FALSE)
  }
  as.integer(size)
}

# The items (i, j), i < j, of entry k of a dist of the given size.
dist_pair <- function(k, size) {
  i <- 1L
  while (k > size - i) {
    k <- k - (size - i)
    i <- i + 1L
  }
  c(i, i + k)
}
