# Hierarchical clustering as an hclust object.

# hclust's names.  "ward.D2" squares the distances, joins by Ward's update
# and takes the roots of the heights; "ward.D", "centroid" and "median"
# apply their updates to the distances as given, as hclust does (R's
# documentation asks for squared distances with centroid and median).
linkage_codes <- c(single = "s", complete = "m", maximum = "m", average = "a",
                   mcquitty = "q", centroid = "c", median = "D", ward.d = "W",
                   ward.d2 = "w")
# hclust's spelling of each name.
linkage_names <- c(ward.d = "ward.D", ward.d2 = "ward.D2")

lacuna_hclust <- function(x, method = "average", metric = "euclidean",
                          weights = NULL, byrow = TRUE, adjust = lacuna_adjust(),
                          drop_empty = FALSE) {
  method <- code_arg(method, linkage_codes, "method")
  if (method$name == "maximum") method$name <- "complete"
  if (method$name %in% names(linkage_names))
    method$name <- linkage_names[[method$name]]
  # The methods the 1.1 exports have build from the data; the others, like
  # hclust, from the distances of `metric`.
  from_data <- method$code %in% c("s", "m", "a", "c")
  if (!inherits(x, "dist") && !from_data) {
    d <- lacuna_dist(x, metric = metric, weights = weights, byrow = byrow,
                     adjust = adjust)
    tree <- linkage_from_dist(d, method)
    return(as_hclust(tree, attr(d, "Labels"), method$name, attr(d, "method"),
                     match.call()))
  }
  if (inherits(x, "dist")) {
    no_data_args_with_dist()
    tree <- linkage_from_dist(x, method)
    labels <- attr(x, "Labels")
    dist_method <- attr(x, "method")
  } else {
    x <- data_arg(x)
    transpose <- byrow_arg(byrow)
    metric <- metric_arg(metric)
    weights <- weights_arg(weights, feature_count(x, transpose))
    kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
    x <- kept$x
    weights <- kept$weights
    items <- item_count(x, transpose)
    at_least_two_items(items, transpose)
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

# The tree of a dist: centroid as hclust's (the update on the distances
# as given).
linkage_from_dist <- function(d, method) {
  size <- dist_size(d)
  if (size < 2L) stop("need at least two items, got ", size, call. = FALSE)
  code <- if (method$code == "c") "C" else method$code
  if (code %in% c("s", "m", "a"))
    .Call(lacuna_c_tree_from_distances, as.double(d), size, code)
  else
    .Call(lacuna_c_linkage_from_distances, as.double(d), size, code)
}

# The tree with its merges' children flipped into the optimal leaf order
# of the distances d (Bar-Joseph, Gifford and Jaakkola 2001): the least sum
# of distances between neighbouring leaves, as seriation's or scipy's
# optimal leaf ordering.
lacuna_optimal_leaf_order <- function(tree, d) {
  if (!inherits(tree, "hclust")) stop("'tree' must be an hclust object", call. = FALSE)
  if (!inherits(d, "dist")) d <- as.dist(d)
  size <- dist_size(d)
  if (size != nrow(tree$merge) + 1L)
    stop(sprintf("'d' holds %d items, the tree %d", size, nrow(tree$merge) + 1L),
         call. = FALSE)
  children <- ifelse(tree$merge < 0L, -tree$merge - 1L, -tree$merge)
  storage.mode(children) <- "integer"
  flipped <- .Call(lacuna_c_optimal_leaf_order, as.double(d), size, children)
  merge <- ifelse(flipped >= 0L, -(flipped + 1L), -flipped)
  storage.mode(merge) <- "integer"
  dimnames(merge) <- NULL
  tree$merge <- merge
  tree$order <- leaf_order(merge)
  tree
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
