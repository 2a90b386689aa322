# Input that the library would take and answer wrongly is refused, naming
# what to fix: infinite values, items or features with no present value,
# impossible weights, learning rates, pass counts and distances.

test_that("bad input stops with a message naming the value", {
  x <- as.matrix(USArrests)
  with_value <- function(rows, columns, value) {
    y <- x
    y[rows, columns] <- value
    y
  }
  negative <- dist(x[1:4, ])
  negative[2] <- -1
  infinite <- dist(x[1:4, ])
  infinite[6] <- Inf
  cases <- list(
    list(quote(lacuna_dist(with_value(2, 3, Inf))),
         "x[2, 3] (\"Alaska\", \"UrbanPop\") is Inf, an infinite value: only finite values"),
    list(quote(lacuna_hclust(with_value(5, 1, 1e999))), "x[5, 1] (\"California\", \"Murder\") is Inf"),
    list(quote(lacuna_kmeans(with_value(1:2, 4, -Inf), 2)), "x[1, 4] (\"Alabama\", \"Rape\") is -Inf, an infinite value (2 such values)"),
    list(quote(lacuna_prcomp(with_value(1, 1, Inf))), "x[1, 1] (\"Alabama\", \"Murder\") is Inf"),
    list(quote(lacuna_kmedoids(with_value(3, , NA), 2)),
         "row 3 (\"Arizona\") has no present value: it would be at distance 0 from everything; remove it or set drop_empty = TRUE"),
    list(quote(lacuna_som(with_value(, 2, NaN))), "column 2 (\"Assault\") has no present value"),
    list(quote(lacuna_dist(with_value(, 2, NaN), byrow = FALSE)), "column 2 (\"Assault\") has no present value"),
    list(quote(lacuna_hclust(with_value(7, , -1), adjust = lacuna_adjust(log2 = TRUE))),
         "row 7 (\"Connecticut\") has no present value after log2"),
    list(quote(lacuna_tree_table(with_value(, , NA), drop_empty = TRUE)), "the data has no present value"),
    list(quote(lacuna_weights(with_value(9, , NA), cutoff = 10)), "row 9 (\"Florida\") has no present value"),
    list(quote(lacuna_group_distance(with_value(9, , NA), 1, 2)), "row 9 (\"Florida\") has no present value"),
    list(quote(lacuna_dist(x, drop_empty = NA)), "'drop_empty' must be TRUE or FALSE"),
    list(quote(lacuna_dist(x, weights = c(1, -1, 1, 1))), "weights[2] is -1: feature weights must be finite numbers >= 0"),
    list(quote(lacuna_hclust(x, weights = c(1, 1, Inf, 1))), "weights[3] is Inf"),
    list(quote(lacuna_kmeans(x, 2, weights = c(1, NA, 1, 1))), "weights[2] is NA"),
    list(quote(lacuna_som(x, weights = rep(0, 4))), "the weights are all 0"),
    list(quote(lacuna_som(x, tau = NaN)), "'tau' (the initial learning rate) must be one finite number > 0"),
    list(quote(lacuna_som(x, tau = Inf)), "must be one finite number > 0"),
    list(quote(lacuna_som(x, tau = -1)), "must be one finite number > 0"),
    list(quote(lacuna_som(x, tau = 0)), "must be one finite number > 0"),
    list(quote(lacuna_kmeans(x, 2, nstart = 2^31)), "at most 2147483647, the library's int range"),
    list(quote(lacuna_kmedoids(x, 2, nstart = 1e10)), "'nstart' must be a whole number"),
    list(quote(lacuna_weights(x, cutoff = Inf)), "'cutoff' must be one finite number"),
    list(quote(lacuna_hclust(negative)),
         "the distance between items 1 (\"Alabama\") and 3 (\"Arizona\") is -1: distances must be finite and >= 0"),
    list(quote(lacuna_kmedoids(infinite, 2)), "items 3 (\"Arizona\") and 4 (\"Arkansas\") is Inf"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})

test_that("drop_empty leaves out what has no value, says which, and keeps the weights aligned", {
  x <- as.matrix(USArrests)
  y <- x
  y[c(3, 8), ] <- NA
  y[, 2] <- NA
  expect_warning(tree <- lacuna_hclust(y, weights = 1:4, drop_empty = TRUE),
                 "rows 3 (\"Arizona\"), 8 (\"Delaware\") and column 2 (\"Assault\")", fixed = TRUE)
  expected <- lacuna_hclust(x[-c(3, 8), -2], weights = c(1, 3, 4))
  expect_identical(tree$height, expected$height)
  expect_identical(tree$labels, rownames(x)[-c(3, 8)])
  expect_warning(by_column <- lacuna_hclust(t(y), weights = 1:4, byrow = FALSE,
                                            drop_empty = TRUE), "row 2 (\"Assault\")", fixed = TRUE)
  expect_identical(by_column$height, expected$height)
})
