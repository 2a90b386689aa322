# k-means/k-medians against stats::kmeans and the random stream.

test_that("k-means from a start reaches kmeans' (Lloyd) total", {
  x <- as.matrix(iris[, 1:4])
  # Starts from a tree cut keep every cluster populated on Lloyd's way.
  starts <- cutree(hclust(dist(x), "average"), k = 2:6)
  for (k in 2:6) {
    start <- starts[, k - 1]
    ours <- lacuna_kmeans(x, start = start)
    centres <- apply(x, 2, function(column) tapply(column, start, mean))
    theirs <- kmeans(x, centers = centres, algorithm = "Lloyd", iter.max = 100)
    # The library's distance is the mean squared difference over features.
    expect_relative(ours$error * ncol(x), theirs$tot.withinss, 1e-12)
    expect_identical(unname(ours$cluster), theirs$cluster)
    expect_equal(unname(ours$centers), unname(theirs$centers), tolerance = 1e-12)
    expect_identical(ours$size, as.integer(theirs$size))
    expect_identical(ours$found, 1L)
  }
})

test_that("set.seed() and the seed argument make runs repeatable", {
  run <- function() lacuna_kmeans(votes_repub, 4, nstart = 5, metric = "meanabsolute")
  set.seed(1); first <- run()
  set.seed(1); second <- run()
  expect_identical(first$cluster, second$cluster)
  expect_identical(first$error, second$error)
  expect_identical(first$state, second$state)
  set.seed(2); other <- run()
  expect_false(identical(first$state, other$state))
  # seed = gives the same result wherever R's stream stands, and leaves it be.
  set.seed(3); before <- runif(1); set.seed(3)
  a <- lacuna_kmeans(votes_repub, 4, seed = 42)
  expect_identical(runif(1), before)
  b <- lacuna_kmeans(votes_repub, 4, seed = 42)
  expect_identical(a$cluster, b$cluster)
  # the two state integers reproduce a run exactly.
  c <- lacuna_kmeans(votes_repub, 4, seed = a$state)
  expect_identical(c$cluster, a$cluster)
})

test_that("k-medians centres are the cluster medians of the present values", {
  fit <- lacuna_kmeans(votes_repub, 3, nstart = 3, method = "median", seed = 7)
  expect_identical(fit$method, "median")
  for (cluster in 1:3) {
    members <- votes_repub[fit$cluster == cluster, , drop = FALSE]
    medians <- apply(members, 2, median, na.rm = TRUE)
    medians[is.na(medians)] <- NA
    expect_equal(unname(fit$centers[cluster, ]), unname(medians))
  }
})

test_that("centroids of a given clustering are the means of present values", {
  cluster <- rep(1:5, 10)
  means <- lacuna_centroids(votes_repub, cluster)
  expected <- apply(votes_repub, 2, function(v) tapply(v, cluster, mean, na.rm = TRUE))
  expected[is.nan(expected)] <- NA
  expect_equal(unname(means), unname(expected), tolerance = 1e-13)
})
