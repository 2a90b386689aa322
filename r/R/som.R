# Self-organising map.

lacuna_som <- function(x, xdim = 3, ydim = 3, iterations = 1000, tau = 0.02,
                       metric = "meansquared", weights = NULL, byrow = TRUE,
                       adjust = lacuna_adjust(), seed = NULL, drop_empty = FALSE) {
  call <- match.call()
  x <- data_arg(x)
  transpose <- byrow_arg(byrow)
  metric <- metric_arg(metric, peers = FALSE)
  xdim <- count_arg(xdim, "xdim")
  ydim <- count_arg(ydim, "ydim")
  if (as.double(xdim) * ydim > .Machine$integer.max)
    stop("the grid has too many cells", call. = FALSE)
  iterations <- count_arg(iterations, "iterations", lowest = 0L)
  if (!is.numeric(tau) || length(tau) != 1L || !is.finite(tau) || tau <= 0)
    stop("'tau' (the initial learning rate) must be one finite number > 0", call. = FALSE)
  weights <- weights_arg(weights, feature_count(x, transpose))
  kept <- empty_arg(x, weights, transpose, adjust, drop_empty)
  x <- kept$x
  weights <- kept$weights
  items <- item_count(x, transpose)
  at_least_two_items(items, transpose)
  features <- feature_count(x, transpose)
  state <- random_state(seed)
  result <- .Call(lacuna_c_som, x, weights, transpose, xdim, ydim,
                  as.double(tau), iterations, metric$code,
                  adjust_switches(adjust), state)
  grid <- data.frame(x = rep(seq_len(xdim), each = ydim),
                     y = rep(seq_len(ydim), times = xdim))
  codes <- result$codes
  dimnames(codes) <- list(paste(grid$x, grid$y, sep = ","),
                          feature_labels(x, transpose))
  cells <- result$cells + 1L
  dimnames(cells) <- list(item_labels(x, transpose), c("x", "y"))
  unit <- (cells[, "x"] - 1L) * ydim + cells[, "y"]
  structure(list(codes = codes, grid = grid, cells = cells, unit = unit,
                 xdim = xdim, ydim = ydim, iterations = iterations, tau = tau,
                 metric = metric$name, state = state, call = call),
            class = "lacuna_som")
}

print.lacuna_som <- function(x, ...) {
  cat(sprintf("self-organising map of %d x %d cells (%s), %d items, %d features\n",
              x$xdim, x$ydim, x$metric, nrow(x$cells), ncol(x$codes)))
  counts <- matrix(tabulate(x$unit, x$xdim * x$ydim), nrow = x$ydim,
                   dimnames = list(y = seq_len(x$ydim), x = seq_len(x$xdim)))
  cat("items per cell:\n")
  print(counts)
  invisible(x)
}

# One square per cell (x across, y up): with type "codes" the cell's code
# vector drawn as a profile over the features, with "counts" the cell shaded
# by the number of items it holds; the counts are written in either case.
plot.lacuna_som <- function(x, type = c("codes", "counts"), main = NULL, ...) {
  type <- match.arg(type)
  counts <- tabulate(x$unit, x$xdim * x$ydim)
  if (is.null(main))
    main <- if (type == "codes") "Cell codes" else "Items per cell"
  old <- par(mar = c(1, 1, 3, 1))
  on.exit(par(old))
  plot.new()
  plot.window(xlim = c(0, x$xdim), ylim = c(0, x$ydim), asp = 1)
  title(main = main)
  range_codes <- range(x$codes, finite = TRUE)
  if (diff(range_codes) == 0) range_codes <- range_codes + c(-1, 1)
  features <- ncol(x$codes)
  for (cell in seq_len(nrow(x$grid))) {
    left <- x$grid$x[cell] - 1
    bottom <- x$grid$y[cell] - 1
    fill <- if (type == "counts")
      gray(1 - 0.8 * counts[cell] / max(1, counts)) else "white"
    rect(left, bottom, left + 1, bottom + 1, col = fill, border = "grey40")
    if (type == "codes") {
      px <- left + 0.1 + 0.8 * (if (features > 1) (seq_len(features) - 1) / (features - 1) else 0.5)
      py <- bottom + 0.1 + 0.8 * (x$codes[cell, ] - range_codes[1]) / diff(range_codes)
      lines(px, py, col = "steelblue", lwd = 1.5)
    }
    text(left + 0.92, bottom + 0.9, counts[cell], adj = c(1, 1), cex = 0.8,
         col = if (type == "counts" && counts[cell] > 0.6 * max(counts)) "white" else "black")
  }
  invisible(x)
}
