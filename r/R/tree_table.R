# The tree as node links with similarities, as hosts of the original
# exports receive it.

lacuna_tree_table <- function(x, method = "average", metric = "meansquared",
                              weights = NULL, byrow = TRUE,
                              adjust = lacuna_adjust(), item_weights = NULL,
                              drop_empty = FALSE) {
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  method <- code_arg(method, linkage_codes, "method")
  metric <- metric_arg(metric, peers = FALSE)
  weights <- weights_arg(weights, feature_count(x, transpose))
  kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
  x <- kept$x
  weights <- kept$weights
  items <- item_count(x, transpose)
  at_least_two_items(items, transpose)
  features <- feature_count(x, transpose)
  calc <- !is.null(item_weights)
  cutoff <- 0
  exponent <- 0
  if (calc) {
    if (!is.list(item_weights) || is.null(item_weights$cutoff) ||
        !is.numeric(item_weights$cutoff) || length(item_weights$cutoff) != 1L ||
        !(item_weights$cutoff > 0))
      stop("'item_weights' must be list(cutoff = <positive number>, ",
           "exponent = <positive number>)", call. = FALSE)
    cutoff <- item_weights$cutoff
    exponent <- if (is.null(item_weights$exponent)) 1 else item_weights$exponent
    if (!is.numeric(exponent) || length(exponent) != 1L || !(exponent > 0))
      stop("'item_weights$exponent' must be a positive number", call. = FALSE)
  }
  result <- .Call(lacuna_c_node_table, x, weights, metric$code, method$code,
                  transpose, adjust_switches(adjust), as.integer(calc),
                  as.double(cutoff), as.double(exponent))
  links <- result$links
  table <- data.frame(node = links[, 1L], left = links[, 2L],
                      right = links[, 3L], similarity = result$similarity)
  if (calc) attr(table, "weights") <- result$weights[seq_len(items)]
  table
}
