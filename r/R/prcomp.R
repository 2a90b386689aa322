# Principal components as a prcomp object.

lacuna_prcomp <- function(x, center = TRUE, scale. = FALSE, retx = TRUE) {
  call <- match.call()
  x <- data_arg(x)
  if (anyNA(x)) {
    first <- which(is.na(x), arr.ind = TRUE)[1L, ]
    stop(sprintf(paste0("x has %d missing values (NA), the first in row %d, ",
                        "column %d; principal components need complete data: ",
                        "remove or impute them first, e.g. x[complete.cases(x), ]"),
                 sum(is.na(x)), first[[1L]], first[[2L]]), call. = FALSE)
  }
  if (any(is.infinite(x)))
    stop("x has infinite values; principal components need finite data",
         call. = FALSE)
  if (nrow(x) < 1L || ncol(x) < 1L)
    stop("x needs at least one row and one column", call. = FALSE)
  x <- scale(x, center = center, scale = scale.)
  centre <- attr(x, "scaled:center")
  scaling <- attr(x, "scaled:scale")
  if (any(scaling == 0))
    stop("cannot scale a constant column to unit variance; use scale. = FALSE ",
         "or drop the column", call. = FALSE)
  result <- .Call(lacuna_c_pca, x)
  components <- paste0("PC", seq_along(result$singular_values))
  rotation <- t(result$components)
  dimnames(rotation) <- list(colnames(x), components)
  scores <- result$coordinates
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
