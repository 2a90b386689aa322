# The distance matrix as a dist object.

test_that("Euclidean and city-block equal stats::dist scaled by the features", {
  x <- as.matrix(USArrests)
  expect_equal(as.vector(lacuna_dist(x)), as.vector(dist(x)^2 / ncol(x)), tolerance = 1e-13)
  expect_equal(as.vector(lacuna_dist(x, "manhattan")),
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
  expect_equal(as.matrix(lacuna_dist(x, weights = w)),
               as.matrix(dist(sweep(x, 2, sqrt(w), "*"))^2 / sum(w)), tolerance = 1e-13)
  expect_identical(as.vector(lacuna_dist(x, byrow = FALSE)), as.vector(lacuna_dist(t(x))))
  centred <- lacuna_dist(x, adjust = lacuna_adjust(center_columns = "mean"))
  expect_equal(as.vector(centred), as.vector(lacuna_dist(scale(x, scale = FALSE))),
               tolerance = 1e-13)
  logged <- lacuna_dist(x, adjust = lacuna_adjust(log2 = TRUE))
  expect_equal(as.vector(logged), as.vector(lacuna_dist(log2(x))), tolerance = 1e-13)
})
