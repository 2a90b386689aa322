# Principal components as a prcomp object.

lacuna_prcomp <- function(x, center = TRUE, scale. = FALSE, retx = TRUE,
                          rank. = NULL, missing = c("error", "iterative"),
                          regularized = TRUE, tol = 1e-6, max_iter = 1000L) {
  call <- match.call()
  missing <- match.arg(missing)
  x <- data_arg(x)
  if (nrow(x) < 1L || ncol(x) < 1L)
    stop("x needs at least one row and one column", call. = FALSE)
  if (any(is.infinite(x)))
    stop("x has infinite values; principal components need finite data",
         call. = FALSE)
  most <- min(dim(x))
  if (!is.null(rank.) && (!is.numeric(rank.) || length(rank.) != 1L ||
                          is.na(rank.) || rank. < 1 || rank. > most ||
                          rank. != round(rank.)))
    stop(sprintf("rank. must be a whole number in 1 .. %d (min(dim(x)))", most),
         call. = FALSE)
  if (missing == "iterative")
    return(iterative_prcomp(x, center, scale., retx, rank., regularized, tol,
                            max_iter, call))
  if (anyNA(x)) {
    first <- which(is.na(x), arr.ind = TRUE)[1L, ]
    stop(sprintf(paste0("x has %d missing values (NA), the first in row %d, ",
                        "column %d; principal components need complete data: ",
                        "remove them first, e.g. x[complete.cases(x), ], or fill ",
                        "them with missing = \"iterative\""),
                 sum(is.na(x)), first[[1L]], first[[2L]]), call. = FALSE)
  }
  x <- scale(x, center = center, scale = scale.)
  centre <- attr(x, "scaled:center")
  scaling <- attr(x, "scaled:scale")
  if (any(scaling == 0))
    stop("cannot scale a constant column to unit variance; use scale. = FALSE ",
         "or drop the column", call. = FALSE)
  result <- .Call(lacuna_c_pca, x)
  keep <- seq_len(if (is.null(rank.)) length(result$singular_values) else rank.)
  components <- paste0("PC", keep)
  rotation <- t(result$components)[, keep, drop = FALSE]
  dimnames(rotation) <- list(colnames(x), components)
  scores <- result$coordinates[, keep, drop = FALSE]
  dimnames(scores) <- list(rownames(x), components)
  out <- list(sdev = result$singular_values / sqrt(max(1L, nrow(x) - 1L)),
              rotation = rotation,
              center = if (is.null(centre)) FALSE else centre,
              scale = if (is.null(scaling)) FALSE else scaling,
              d = result$singular_values, call = call)
  if (retx) out$x <- scores
  class(out) <- "prcomp"
  out
}

# Regularised iterative PCA (Josse & Husson 2012) or its EM form: the holes
# are filled from the leading rank. components until they settle.
iterative_prcomp <- function(x, center, scale., retx, rank., regularized, tol,
                             max_iter, call) {
  k <- if (is.null(rank.)) min(2L, dim(x)) else as.integer(rank.)
  if (!is.numeric(tol) || length(tol) != 1L || is.na(tol) || tol < 0)
    stop("tol must be a number of at least 0", call. = FALSE)
  if (!is.numeric(max_iter) || length(max_iter) != 1L || is.na(max_iter) ||
      max_iter < 1 || max_iter > .Machine$integer.max)
    stop("max_iter must be a whole number of at least 1", call. = FALSE)
  empty <- which(colSums(!is.na(x)) == 0L)
  if (length(empty))
    stop(sprintf("column %d of x has no value; remove it, there is nothing to fill it from",
                 empty[[1L]]), call. = FALSE)
  if (!is.logical(scale.) || length(scale.) != 1L || is.na(scale.))
    stop("with missing = \"iterative\", scale. must be TRUE or FALSE", call. = FALSE)
  spread <- rep(1, ncol(x))
  if (scale.) {
    spread <- apply(x, 2L, stats::sd, na.rm = TRUE)
    spread[!is.finite(spread) | spread == 0] <- 1
  }
  scaled <- sweep(x, 2L, spread, "/")
  result <- .Call(lacuna_c_iterative_pca, scaled, k,
                  if (isTRUE(regularized)) "r" else "e", as.integer(isTRUE(center)),
                  as.double(tol), as.integer(max_iter))
  if (!result$converged)
    warning(sprintf(paste0("the filled values did not settle within max_iter = %d ",
                           "iterations; raise max_iter or tol"), result$iterations),
            call. = FALSE)
  components <- paste0("PC", seq_len(k))
  rotation <- t(result$components)
  dimnames(rotation) <- list(colnames(x), components)
  scores <- result$coordinates
  dimnames(scores) <- list(rownames(x), components)
  completed <- sweep(result$completed, 2L, spread, "*")
  completed[!is.na(x)] <- x[!is.na(x)]
  dimnames(completed) <- dimnames(x)
  centre <- result$means * spread
  names(centre) <- colnames(x)
  out <- list(sdev = result$singular_values / sqrt(max(1L, nrow(x) - 1L)),
              rotation = rotation,
              center = if (isTRUE(center)) centre else FALSE,
              scale = if (scale.) stats::setNames(spread, colnames(x)) else FALSE,
              d = result$singular_values, call = call,
              completed = completed, iterations = result$iterations,
              converged = result$converged)
  if (retx) out$x <- scores
  class(out) <- "prcomp"
  out
}
