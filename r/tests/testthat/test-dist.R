# The distance matrix as a dist object.

test_that("the mean measures equal stats::dist scaled by the features", {
  x <- as.matrix(USArrests)
  expect_equal(as.vector(lacuna_dist(x, "meansquared")), as.vector(dist(x)^2 / ncol(x)),
               tolerance = 1e-13)
  expect_equal(as.vector(lacuna_dist(x, "meanabsolute")),
               as.vector(dist(x, "manhattan") / ncol(x)), tolerance = 1e-13)
  d <- lacuna_dist(x, "pearson")
  expect_s3_class(d, "dist")
  expect_equal(as.matrix(d), 1 - cor(t(x)), tolerance = 1e-12, ignore_attr = TRUE)
  expect_identical(attr(d, "Labels"), rownames(x))
  expect_identical(attr(d, "method"), "pearson")
  expect_equal(as.matrix(lacuna_dist(x, "spearman")), 1 - cor(t(x), method = "spearman"),
               tolerance = 1e-12, ignore_attr = TRUE)
})

test_that("missing values drop out pair by pair, as with the present features only", {
  d <- as.matrix(lacuna_dist(votes_repub, "c"))
  for (pair in list(c(1, 2), c(5, 40), c(2, 50))) {
    both <- !is.na(votes_repub[pair[1], ]) & !is.na(votes_repub[pair[2], ])
    expect_equal(d[pair[1], pair[2]],
                 1 - cor(votes_repub[pair[1], both], votes_repub[pair[2], both]),
                 tolerance = 1e-12)
  }
})

test_that("weights, byrow and the adjustment reach the library", {
  x <- as.matrix(USArrests)
  w <- c(2, 1, 1, 1)
  expect_equal(as.matrix(lacuna_dist(x, "meansquared", weights = w)),
               as.matrix(dist(sweep(x, 2, sqrt(w), "*"))^2 / sum(w)), tolerance = 1e-13)
  expect_identical(as.vector(lacuna_dist(x, byrow = FALSE)), as.vector(lacuna_dist(t(x))))
  centred <- lacuna_dist(x, adjust = lacuna_adjust(center_columns = "mean"))
  expect_equal(as.vector(centred), as.vector(lacuna_dist(scale(x, scale = FALSE))),
               tolerance = 1e-13)
  logged <- lacuna_dist(x, adjust = lacuna_adjust(log2 = TRUE))
  expect_equal(as.vector(logged), as.vector(lacuna_dist(log2(x))), tolerance = 1e-13)
})

test_that("euclidean, sqeuclidean and manhattan are dist()'s, NA rule included", {
  set.seed(5)
  x <- matrix(round(rnorm(30 * 6), 1), 30, 6)
  holed <- x
  holed[sample(length(x), 40)] <- NA
  holed[3, ] <- c(NA, NA, NA, 1, 2, 3)  # shares few features with some rows
  for (data in list(x, holed)) {
    expect_equal(as.vector(lacuna_dist(data)), as.vector(dist(data)), tolerance = 1e-14)
    expect_equal(as.vector(lacuna_dist(data, "sqeuclidean")), as.vector(dist(data)^2),
                 tolerance = 1e-14)
    expect_equal(as.vector(lacuna_dist(data, "manhattan")),
                 as.vector(dist(data, "manhattan")), tolerance = 1e-14)
    expect_identical(as.vector(lacuna_dist(data, "cityblock")),
                     as.vector(lacuna_dist(data, "B")))
  }
  # Weights on complete data: dist() of the features scaled by sqrt(w).
  w <- c(2, 1, 1, 1, 3, 1)
  expect_equal(as.vector(lacuna_dist(x, weights = w)),
               as.vector(dist(sweep(x, 2, sqrt(w), "*"))), tolerance = 1e-13)
  expect_identical(attr(lacuna_dist(x), "method"), "euclidean")
})

test_that("analyses on the older exports refuse dist()'s measures rather than change them", {
  x <- as.matrix(USArrests)
  for (metric in c("euclidean", "sqeuclidean", "manhattan", "E", "q", "B"))
    expect_error(lacuna_som(x, metric = metric), "not available for this analysis")
  expect_error(lacuna_weights(x, cutoff = 1, metric = "euclidean"), "meansquared")
  expect_error(lacuna_som(x, metric = "cityblock"), "meanabsolute")
  # k-means runs on a 1.2 export, which takes them: under sqeuclidean its
  # total is stats::kmeans' tot.withinss.
  fit <- lacuna_kmeans(x, 3, metric = "sqeuclidean", seed = 1)
  expect_equal(fit$error, fit$tot.withinss, tolerance = 1e-12)
})

test_that("the library's own correlation distances are taken back, residue below 0 and all", {
  set.seed(4)
  base <- rnorm(30)
  x <- t(sapply(1:10, function(i) base * runif(1, 0.5, 3) + rnorm(1)))
  d <- lacuna_dist(x, "pearson")
  expect_s3_class(lacuna_hclust(d, "average"), "hclust")
  bad <- d
  bad[1] <- -0.5
  expect_error(lacuna_hclust(bad, "average"), "-0.5")
})
