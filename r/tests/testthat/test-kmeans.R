# k-means/k-medians against stats::kmeans and the random stream.

test_that("k-means from a start reaches kmeans' (Lloyd) total", {
  x <- as.matrix(iris[, 1:4])
  # Starts from a tree cut keep every cluster populated on Lloyd's way.
  starts <- cutree(hclust(dist(x), "average"), k = 2:6)
  for (k in 2:6) {
    start <- starts[, k - 1]
    ours <- lacuna_kmeans(x, start = start, single_moves = FALSE)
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

test_that("given centres start Lloyd's iteration, as kmeans runs it from them", {
  x <- as.matrix(iris[, 1:4])
  centres <- x[c(1, 51, 101, 2), ]
  ours <- lacuna_kmeans(x, init = centres, single_moves = FALSE)
  theirs <- kmeans(x, centers = centres, algorithm = "Lloyd", iter.max = 100)
  expect_identical(unname(ours$cluster), theirs$cluster)
  expect_relative(ours$error * ncol(x), theirs$tot.withinss, 1e-12)
  expect_identical(ours$found, 1L)
  expect_identical(ours$init, "centres")
})

test_that("k-means++ starts do at least as well as random assignments", {
  x <- as.matrix(iris[, 1:4])
  plus <- lacuna_kmeans(x, 3, seed = 5)
  random <- lacuna_kmeans(x, 3, init = "assignment", seed = 5)
  expect_identical(plus$init, "k-means++")
  expect_lte(plus$error, random$error * (1 + 1e-12))
  expect_relative(plus$error * ncol(x), kmeans(x, 3, nstart = 25)$tot.withinss, 1e-9)
})

test_that("single moves end where Hartigan-Wong's kmeans ends from the same centres", {
  x <- as.matrix(iris[, 1:4])
  centres <- x[c(1, 51, 101, 2), ]
  ours <- lacuna_kmeans(x, init = centres)
  lloyd <- lacuna_kmeans(x, init = centres, single_moves = FALSE)
  expect_lte(ours$error, lloyd$error)
  # No single move lowers the total of the result.
  total <- function(cluster) sum(sapply(split(as.data.frame(x), cluster), function(m)
    sum(scale(as.matrix(m), scale = FALSE)^2)))
  base <- total(ours$cluster)
  expect_relative(ours$error * ncol(x), base, 1e-12)
  for (i in seq_len(nrow(x))) for (j in 1:4) {
    if (j == ours$cluster[i] || ours$size[ours$cluster[i]] < 2) next
    moved <- ours$cluster
    moved[i] <- j
    expect_gte(total(moved), base * (1 - 1e-9))
  }
  expect_error(lacuna_kmeans(x, 3, single_moves = NA), "'single_moves' must be TRUE or FALSE")
})

test_that("predict gives each new item its nearest centre", {
  fit <- lacuna_kmeans(votes_repub, 4, seed = 2)
  new <- votes_repub[c(3, 9, 27), ]
  got <- predict(fit, new)
  for (i in seq_len(nrow(new))) {
    d <- apply(fit$centers, 1, function(centre) {
      both <- !is.na(new[i, ]) & !is.na(centre)
      mean((new[i, both] - centre[both])^2)
    })
    expect_identical(unname(got[i]), unname(which.min(d)))
    expect_equal(attr(got, "distance")[i], min(d), tolerance = 1e-13)
  }
  expect_identical(names(got), rownames(new))
  expect_error(predict(fit, votes_repub[, 1:3]), "has 3 features; the centres have 31")
})

test_that("the sums of squares, fitted() and predict() have stats::kmeans' meanings", {
  x <- as.matrix(USArrests)
  fit <- lacuna_kmeans(x, 3, seed = 2)
  # stats::kmeans from the same centres ends at the same partition.
  reference <- stats::kmeans(x, centers = fit$centers, algorithm = "Lloyd", iter.max = 50)
  expect_identical(unname(fit$cluster), unname(reference$cluster))
  for (name in c("totss", "withinss", "tot.withinss", "betweenss"))
    expect_equal(fit[[name]], reference[[name]], tolerance = 1e-10, info = name)
  expect_identical(fit$ifault, 0L)
  expect_equal(unname(fitted(fit)), unname(fit$centers[fit$cluster, ]))
  expect_identical(fitted(fit, "classes"), fit$cluster)
  expect_identical(as.vector(predict(fit, x)), unname(fit$cluster))
  # With holes the sums run over the values present.
  gappy <- x
  gappy[cbind(1:10, rep(1:4, length.out = 10))] <- NA
  holes <- lacuna_kmeans(gappy, 3, seed = 2)
  deviation <- gappy - holes$centers[holes$cluster, ]
  expect_equal(holes$tot.withinss, sum(deviation^2, na.rm = TRUE), tolerance = 1e-12)
})

test_that("predict() of a k-medoids fit on data gives the nearest medoid", {
  x <- as.matrix(USArrests)
  fit <- lacuna_kmedoids(x, 3)
  expect_identical(as.vector(predict(fit, x)), unname(fit$clustering))
  expect_error(predict(lacuna_kmedoids(dist(x), 3), x), "no data")
})
