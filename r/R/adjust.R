# Data adjustment before an analysis.
lacuna_adjust <- function(log2 = FALSE, center_rows = c("none", "mean", "median"),
                          normalize_rows = FALSE,
                          center_columns = c("none", "mean", "median"),
                          normalize_columns = FALSE) {
  flag <- function(value, what) {
    if (!is.logical(value) || length(value) != 1L || is.na(value))
      stop(sprintf("'%s' must be TRUE or FALSE", what), call. = FALSE)
    value
  }
  center_rows <- match.arg(center_rows)
  center_columns <- match.arg(center_columns)
  structure(list(log2 = flag(log2, "log2"), center_rows = center_rows,
                 normalize_rows = flag(normalize_rows, "normalize_rows"),
                 center_columns = center_columns,
                 normalize_columns = flag(normalize_columns, "normalize_columns")),
            class = "lacuna_adjust")
}

print.lacuna_adjust <- function(x, ...) {
  steps <- c(if (x$log2) "log2",
             if (x$center_rows != "none") paste("rows centred on the", x$center_rows),
             if (x$normalize_rows) "rows normalised",
             if (x$center_columns != "none") paste("columns centred on the", x$center_columns),
             if (x$normalize_columns) "columns normalised")
  cat("lacuna data adjustment:", if (length(steps)) paste(steps, collapse = ", ") else "none", "\n")
  invisible(x)
}

# The eight switches of the two adjustment records.
adjust_switches <- function(adjust) {
  if (!inherits(adjust, "lacuna_adjust"))
    stop("'adjust' must come from lacuna_adjust()", call. = FALSE)
  as.integer(c(adjust$log2, adjust$center_rows == "mean",
               adjust$center_rows == "median", adjust$normalize_rows,
               0L, adjust$center_columns == "mean",
               adjust$center_columns == "median", adjust$normalize_columns))
}
