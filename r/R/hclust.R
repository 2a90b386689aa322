# Hierarchical clustering as an hclust object.

linkage_codes <- c(single = "s", complete = "m", maximum = "m", average = "a",
                   centroid = "c")

lacuna_hclust <- function(x, method = "average", metric = "euclidean",
                          weights = NULL, byrow = TRUE, adjust = lacuna_adjust()) {
  method <- code_arg(method, linkage_codes, "method")
  if (method$name == "maximum") method$name <- "complete"
  if (inherits(x, "dist")) {
    no_data_args_with_dist()
    if (method$code == "c")
      stop("centroid linkage needs the data, not a dist: pass the matrix",
           call. = FALSE)
    size <- dist_size(x)
    if (size < 2L) stop("need at least two items, got ", size, call. = FALSE)
    tree <- .Call(lacuna_c_tree_from_distances, as.double(x), size, method$code)
    labels <- attr(x, "Labels")
    dist_method <- attr(x, "method")
  } else {
    x <- data_arg(x)
    transpose <- byrow_arg(byrow)
    metric <- metric_arg(metric)
    items <- item_count(x, transpose)
    at_least_two_items(items, transpose)
    weights <- weights_arg(weights, feature_count(x, transpose))
    if (metric$code %in% peer_metric_codes) {
      # dist()'s measures: the linkage of their distances, as
      # hclust(dist(x), method) links them.
      if (method$code == "c")
        stop("centroid linkage from data takes the library's own measures for now ",
             "(metric = \"meansquared\" links the same clusters on complete data)",
             call. = FALSE)
      d <- .Call(lacuna_c_condensed_distances, x, weights, metric$code, transpose,
                 adjust_switches(adjust))
      tree <- .Call(lacuna_c_tree_from_distances, d, items, method$code)
    } else {
      tree <- .Call(lacuna_c_tree, x, weights, metric$code, method$code,
                    transpose, adjust_switches(adjust))
    }
    labels <- item_labels(x, transpose)
    dist_method <- metric$name
  }
  as_hclust(tree, labels, method$name, dist_method, match.call())
}

# The library's tree (items 0 .. N-1, node k as -(k+1)) in hclust's terms
# (item i as -i, node k as k, both 1-based).
as_hclust <- function(tree, labels, method, dist_method, call) {
  children <- tree$children
  merge <- ifelse(children >= 0L, -(children + 1L), -children)
  storage.mode(merge) <- "integer"
  dimnames(merge) <- NULL
  # hclust's order within a row: a singleton before a cluster, and of two
  # singletons or two clusters the smaller number first.
  a <- merge[, 1L]
  b <- merge[, 2L]
  swap <- (a > 0L & b < 0L) | (a < 0L & b < 0L & a < b) | (a > 0L & b > 0L & a > b)
  merge[swap, ] <- cbind(b[swap], a[swap])
  structure(list(merge = merge, height = tree$distances,
                 order = leaf_order(merge), labels = labels, method = method,
                 call = call, dist.method = dist_method),
            class = "hclust")
}

# Leaves from left to right, walking each merge's first child first.
leaf_order <- function(merge) {
  n <- nrow(merge) + 1L
  order <- integer(n)
  stack <- integer(n)
  stack[1L] <- nrow(merge)
  top <- 1L
  found <- 0L
  while (top > 0L) {
    v <- stack[top]
    top <- top - 1L
    if (v < 0L) {
      found <- found + 1L
      order[found] <- -v
    } else {
      stack[top + 1L] <- merge[v, 2L]
      stack[top + 2L] <- merge[v, 1L]
      top <- top + 2L
    }
  }
  order
}
