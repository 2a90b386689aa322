# Checking and translating the arguments every analysis shares.

# The measures by name.  "euclidean", "sqeuclidean" and "manhattan" are
# dist()'s (the sum over the shared features times F / shared with NA);
# "meansquared" and "meanabsolute" are the library's weighted means of the
# squared and absolute differences.  Checked against the library's C table
# (src/numeric/measure_codes.h) by the test suite.
metric_codes <- c(euclidean = "E", sqeuclidean = "q", manhattan = "B",
                  meansquared = "e", meanabsolute = "b", pearson = "c",
                  abspearson = "a", uncentered = "u", absuncentered = "x",
                  spearman = "s", kendall = "k")
metric_aliases <- c(cityblock = "manhattan", correlation = "pearson",
                    uncentred = "uncentered", absuncentred = "absuncentered")
# The peers' measures, which only the library's newer exports compute.
peer_metric_codes <- c("E", "q", "B")

# The metric as list(code, name); unknown names are an error (the library
# would silently take them as its mean of squares).  With peers = FALSE
# (analyses on the library's older exports) the peers' measures are refused.
metric_arg <- function(metric, peers = TRUE) {
  codes <- if (peers) metric_codes else metric_codes[!metric_codes %in% peer_metric_codes]
  if (!is.character(metric) || length(metric) != 1L || is.na(metric))
    stop("'metric' must be one name or letter, one of ",
         paste(names(codes), collapse = ", "), call. = FALSE)
  key <- tolower(metric)
  if (key %in% names(metric_aliases)) key <- metric_aliases[[key]]
  found <- NULL
  if (key %in% names(metric_codes))
    found <- list(code = metric_codes[[key]], name = key)
  else if (metric %in% metric_codes)
    found <- list(code = metric, name = names(metric_codes)[metric_codes == metric])
  if (!is.null(found) && !peers && found$code %in% peer_metric_codes)
    stop(sprintf(paste0("metric \"%s\" is not available for this analysis yet ",
                        "(lacuna_dist and lacuna_hclust take it); \"%s\" ranks ",
                        "complete data the same"),
                 found$name, if (found$code == "B") "meanabsolute" else "meansquared"),
         call. = FALSE)
  if (!is.null(found)) return(found)
  stop(sprintf("unknown metric \"%s\": use one of %s (or the letters %s)",
               metric, paste(names(codes), collapse = ", "),
               paste(codes, collapse = " ")), call. = FALSE)
}

# A named code table lookup for methods: list(code, name).
code_arg <- function(value, codes, what) {
  if (!is.character(value) || length(value) != 1L || is.na(value))
    stop(sprintf("'%s' must be one of %s", what,
                 paste(names(codes), collapse = ", ")), call. = FALSE)
  key <- tolower(value)
  if (key %in% names(codes)) return(list(code = codes[[key]], name = key))
  if (value %in% codes)
    return(list(code = value, name = names(codes)[codes == value][1L]))
  stop(sprintf("unknown %s \"%s\": use one of %s (or the letters %s)", what,
               value, paste(names(codes), collapse = ", "),
               paste(unique(codes), collapse = " ")), call. = FALSE)
}

# The data as a double matrix; NA and NaN are the missing values.
data_arg <- function(x, name = "x") {
  if (is.data.frame(x)) {
    numeric_columns <- vapply(x, function(column) is.numeric(column) || is.logical(column), TRUE)
    if (!all(numeric_columns))
      stop(sprintf("%s: column%s %s %s not numeric; drop or convert %s first",
                   name, if (sum(!numeric_columns) > 1L) "s" else "",
                   paste0("'", names(x)[!numeric_columns], "'", collapse = ", "),
                   if (sum(!numeric_columns) > 1L) "are" else "is",
                   if (sum(!numeric_columns) > 1L) "them" else "it"),
           call. = FALSE)
    x <- as.matrix(x)
  }
  if (is.vector(x) && is.numeric(x)) x <- matrix(x, ncol = 1L)
  if (!is.matrix(x) || !(is.numeric(x) || is.logical(x)))
    stop(sprintf("%s must be a numeric matrix or data frame, not %s", name,
                 class(x)[1L]), call. = FALSE)
  if (length(x) > 0L && nrow(x) > .Machine$integer.max %/% max(1L, ncol(x)))
    stop(sprintf("%s is too large for the library's int sizes", name), call. = FALSE)
  storage.mode(x) <- "double"
  if (any(is.infinite(x))) {
    where <- which(is.infinite(x), arr.ind = TRUE)
    r <- where[1L, 1L]
    c <- where[1L, 2L]
    stop(sprintf("%s[%d, %d]%s is %s, an infinite value%s: only finite values are taken (NA or NaN marks a missing one)",
                 name, r, c, cell_names(x, r, c), format(x[r, c]),
                 if (nrow(where) > 1L) sprintf(" (%d such values)", nrow(where)) else ""),
         call. = FALSE)
  }
  x
}

cell_names <- function(x, r, c) {
  names <- c(rownames(x)[r], colnames(x)[c])
  if (length(names) == 2L) sprintf(" (\"%s\", \"%s\")", names[1L], names[2L]) else ""
}

# Rows and columns with no present value (with the log2 adjustment, values
# <= 0 count as missing, as the logarithm makes them): such an item would be
# at distance 0 from everything, so it is an error, or with drop_empty left
# out with a warning naming what was dropped.  The feature weights follow
# their features.  Returns list(x, weights).
empty_arg <- function(x, weights, transpose, adjust, drop_empty) {
  if (!is.logical(drop_empty) || length(drop_empty) != 1L || is.na(drop_empty))
    stop("'drop_empty' must be TRUE or FALSE", call. = FALSE)
  present <- !is.na(x)
  log2 <- inherits(adjust, "lacuna_adjust") && isTRUE(adjust$log2)
  if (log2) present[present] <- x[present] > 0
  rows <- which(rowSums(present) == 0)
  columns <- which(colSums(present) == 0)
  if (length(rows) + length(columns) == 0L)
    return(list(x = x, weights = weights))
  after <- if (log2) " after log2" else ""
  named <- function(index, labels, what) {
    shown <- if (is.null(labels)) index else sprintf("%d (\"%s\")", index, labels[index])
    sprintf("%s%s %s", what, if (length(index) > 1L) "s" else "",
            paste(shown, collapse = ", "))
  }
  if (!drop_empty) {
    first <- if (length(rows)) named(rows[1L], rownames(x), "row")
             else named(columns[1L], colnames(x), "column")
    stop(sprintf("%s has no present value%s: it would be at distance 0 from everything; remove it or set drop_empty = TRUE",
                 first, after), call. = FALSE)
  }
  if (length(rows) == nrow(x) || length(columns) == ncol(x))
    stop("the data has no present value", after, call. = FALSE)
  warning("left out, having no present value", after, ": ",
          paste(c(if (length(rows)) named(rows, rownames(x), "row"),
                  if (length(columns)) named(columns, colnames(x), "column")),
                collapse = " and "), call. = FALSE)
  dropped_features <- if (transpose) rows else columns
  if (length(dropped_features)) weights <- weights[-dropped_features]
  keep_rows <- setdiff(seq_len(nrow(x)), rows)
  keep_columns <- setdiff(seq_len(ncol(x)), columns)
  list(x = x[keep_rows, keep_columns, drop = FALSE], weights = weights)
}

byrow_arg <- function(byrow) {
  if (!is.logical(byrow) || length(byrow) != 1L || is.na(byrow))
    stop("'byrow' must be TRUE (cluster the rows) or FALSE (cluster the columns)",
         call. = FALSE)
  if (byrow) 0L else 1L
}

item_count <- function(x, transpose) if (transpose) ncol(x) else nrow(x)
feature_count <- function(x, transpose) if (transpose) nrow(x) else ncol(x)
item_labels <- function(x, transpose) if (transpose) colnames(x) else rownames(x)
feature_labels <- function(x, transpose) if (transpose) rownames(x) else colnames(x)

weights_arg <- function(weights, features) {
  if (is.null(weights)) return(rep(1, features))
  if (!is.numeric(weights) || length(weights) != features)
    stop(sprintf("'weights' needs one number per feature: %d, got %d", features,
                 length(weights)), call. = FALSE)
  bad <- which(!is.finite(weights) | weights < 0)
  if (length(bad))
    stop(sprintf("weights[%d] is %s: feature weights must be finite numbers >= 0",
                 bad[1L], format(weights[bad[1L]])), call. = FALSE)
  if (length(weights) && all(weights == 0))
    stop("the weights are all 0: at least one feature must count", call. = FALSE)
  as.double(weights)
}

count_arg <- function(value, what, lowest = 1L) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
      value != round(value) || value < lowest || value > .Machine$integer.max)
    stop(sprintf("'%s' must be a whole number of at least %d (and at most %d, the library's int range)",
                 what, lowest, .Machine$integer.max), call. = FALSE)
  as.integer(value)
}

at_least_two_items <- function(items, byrow_code) {
  if (items < 2L)
    stop(sprintf("need at least two items (%s), got %d",
                 if (byrow_code == 0L) "rows" else "columns", items), call. = FALSE)
}

# Item numbers (1-based, or labels) as 0-based ints for the library.
items_arg <- function(items, labels, count, what) {
  if (is.character(items)) {
    where <- match(items, labels)
    if (anyNA(where))
      stop(sprintf("'%s' names unknown items: %s", what,
                   paste(items[is.na(where)], collapse = ", ")), call. = FALSE)
    items <- where
  }
  if (!is.numeric(items) || length(items) == 0L || anyNA(items) ||
      any(items != round(items)) || any(items < 1 | items > count))
    stop(sprintf("'%s' must hold item numbers between 1 and %d", what, count),
         call. = FALSE)
  as.integer(items) - 1L
}

# A clustering as 0-based cluster numbers and the number of clusters.
clustering_arg <- function(cluster, items, what = "cluster") {
  if (is.factor(cluster)) cluster <- as.integer(cluster)
  if (!is.numeric(cluster) || length(cluster) != items || anyNA(cluster) ||
      any(cluster != round(cluster)) || any(cluster < 1))
    stop(sprintf("'%s' needs one cluster number (1, 2, ...) per item: %d items",
                 what, items), call. = FALSE)
  list(ids = as.integer(cluster) - 1L, k = as.integer(max(cluster)))
}

# How a partitioning starts: from 'nstart' random starts for k clusters, or
# from the given clustering 'start' (k, when given, must agree with it).
# Returns the cluster count, the passes for the library (0 for a given start)
# and the 0-based start ids (NULL for random starts).
start_arg <- function(k, nstart, start, items) {
  if (is.null(start)) {
    k <- count_arg(k, "k")
    if (items < k)
      stop(sprintf("k = %d clusters need at least %d items, got %d", k, k, items),
           call. = FALSE)
    return(list(k = k, passes = count_arg(nstart, "nstart"), ids = NULL))
  }
  start <- clustering_arg(start, items, "start")
  if (!missing(k) && count_arg(k, "k") != start$k)
    stop(sprintf("'start' numbers %d clusters but k is %d", start$k, k),
         call. = FALSE)
  if (length(unique(start$ids)) != start$k)
    stop("'start' leaves a cluster empty: number the clusters 1 .. k", call. = FALSE)
  list(k = start$k, passes = 0L, ids = start$ids)
}

# A dist object brings its own distances: the arguments that make distances
# from data must stay out.  Asked in the caller's frame, where missing() sees
# what the user left out (also through the caller's defaults).
no_data_args_with_dist <- function(frame = parent.frame()) {
  given <- quote(!missing(metric) || !missing(weights) || !missing(byrow) ||
                   !missing(adjust))
  if (eval(given, frame))
    stop("a dist object carries its own distances: leave 'metric', ",
         "'weights', 'byrow' and 'adjust' out", call. = FALSE)
}

# The library's two generator integers for one randomised call: drawn from
# R's generator (so set.seed() governs them), derived from 'seed' without
# disturbing R's stream, or given directly as two integers.
random_state <- function(seed) {
  if (is.null(seed)) return(draw_state())
  if (!is.numeric(seed) || anyNA(seed) || !(length(seed) %in% 1:2))
    stop("'seed' must be NULL, one number (as for set.seed) or the library's ",
         "two state integers", call. = FALSE)
  if (length(seed) == 2L) {
    if (any(seed != round(seed)) || seed[1] < 1 || seed[1] > 2147483562 ||
        seed[2] < 1 || seed[2] > 2147483398)
      stop("a two-integer 'seed' needs 1 <= seed[1] <= 2147483562 and ",
           "1 <= seed[2] <= 2147483398", call. = FALSE)
    return(as.integer(seed))
  }
  global <- globalenv()
  had_seed <- exists(".Random.seed", envir = global, inherits = FALSE)
  if (had_seed) saved <- get(".Random.seed", envir = global, inherits = FALSE)
  on.exit(if (had_seed) assign(".Random.seed", saved, envir = global)
          else rm(".Random.seed", envir = global))
  set.seed(seed)
  draw_state()
}

draw_state <- function()
  c(sample.int(2147483562L, 1L), sample.int(2147483398L, 1L))
