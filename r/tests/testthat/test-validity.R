# Validity indices against cluster::silhouette, stats::kmeans' sums of
# squares and their definitions.

test_that("silhouette widths are cluster::silhouette's on the same distances", {
  skip_if_not_installed("cluster")
  x <- as.matrix(USArrests)
  cl <- rep(1:3, length.out = nrow(x))
  cl[7] <- 4L  # a singleton
  for (metric in c("euclidean", "cityblock", "pearson", "spearman")) {
    ours <- lacuna_silhouette(x, cl, metric = metric)
    theirs <- cluster::silhouette(cl, lacuna_dist(x, metric))
    expect_equal(unclass(ours)[, 1:3], unclass(theirs)[, 1:3], tolerance = 1e-12,
                 ignore_attr = TRUE)
    expect_identical(rownames(ours), rownames(x))
  }
  d <- dist(x, "maximum")
  expect_equal(unclass(lacuna_silhouette(d, cl))[, 1:3], unclass(cluster::silhouette(cl, d))[, 1:3],
               tolerance = 1e-12, ignore_attr = TRUE)
  expect_s3_class(lacuna_silhouette(d, cl), "silhouette")
  expect_equal(summary(lacuna_silhouette(d, cl))$avg.width,
               summary(cluster::silhouette(cl, d))$avg.width, tolerance = 1e-12)
})

test_that("silhouette from data with holes is the silhouette of the library's matrix", {
  labels <- ifelse(seq_len(nrow(votes_repub)) <= 25, "east", "west")
  ours <- lacuna_silhouette(votes_repub, labels, metric = "pearson")
  again <- lacuna_silhouette(lacuna_dist(votes_repub, "pearson"), labels)
  expect_identical(ours[, "sil_width"], again[, "sil_width"])
  expect_identical(ours[, "neighbor"], again[, "neighbor"])
  expect_error(lacuna_silhouette(votes_repub, rep(1, nrow(votes_repub))), "1 clusters")
})

test_that("Calinski-Harabasz and Davies-Bouldin follow their definitions", {
  x <- as.matrix(USArrests)
  set.seed(1)
  km <- kmeans(x, 3, nstart = 5)
  n <- nrow(x)
  expect_equal(lacuna_calinski_harabasz(x, km$cluster),
               (km$betweenss / 2) / (km$tot.withinss / (n - 3)), tolerance = 1e-12)
  centers <- km$centers
  spread <- sapply(1:3, function(c) {
    members <- x[km$cluster == c, , drop = FALSE]
    mean(sqrt(rowSums(sweep(members, 2, centers[c, ])^2)))
  })
  ratio <- sapply(1:3, function(a) max(sapply(setdiff(1:3, a), function(b)
    (spread[a] + spread[b]) / sqrt(sum((centers[a, ] - centers[b, ])^2)))))
  expect_equal(lacuna_davies_bouldin(x, km), mean(ratio), tolerance = 1e-12)
  # With holes: finite, and holes that leave every mean alone change nothing
  # but the scale of the items that have them.
  expect_true(is.finite(lacuna_calinski_harabasz(votes_repub, rep(1:2, 25))))
  expect_true(is.finite(lacuna_davies_bouldin(votes_repub, rep(1:2, 25))))
})

test_that("the cophenetic correlation is cor(cophenetic(tree), d)", {
  x <- as.matrix(USArrests)
  d <- lacuna_dist(x, "cityblock")
  tree <- lacuna_hclust(x, method = "average", metric = "cityblock")
  expect_equal(lacuna_cophenetic_correlation(tree, d),
               cor(as.vector(cophenetic(hclust(d, "average"))), as.vector(d)),
               tolerance = 1e-12)
  expect_equal(lacuna_cophenetic_correlation(tree, as.matrix(d)),
               lacuna_cophenetic_correlation(tree, d))
  expect_error(lacuna_cophenetic_correlation(tree, dist(x[1:5, ])), "50 items")
})
