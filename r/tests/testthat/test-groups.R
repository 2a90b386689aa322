# Distances between groups of items against their definitions.

test_that("the five group distances follow their definitions", {
  x <- as.matrix(USArrests)
  d <- as.matrix(lacuna_dist(x, "meanabsolute"))
  g1 <- c(1, 5, 9)
  g2 <- c("Texas", "Utah")
  i2 <- match(g2, rownames(x))
  between <- d[g1, i2]
  expect_equal(lacuna_group_distance(x, g1, g2, "single", "meanabsolute"), min(between))
  expect_equal(lacuna_group_distance(x, g1, g2, "complete", "meanabsolute"), max(between))
  expect_equal(lacuna_group_distance(x, g1, g2, "average", "meanabsolute"), mean(between),
               tolerance = 1e-14)
  means <- rbind(colMeans(x[g1, ]), colMeans(x[i2, ]))
  expect_equal(lacuna_group_distance(x, g1, g2, "mean", "meanabsolute"),
               mean(abs(means[1, ] - means[2, ])), tolerance = 1e-14)
  medians <- rbind(apply(x[g1, ], 2, median), apply(x[i2, ], 2, median))
  expect_equal(lacuna_group_distance(x, g1, g2, "median", "meanabsolute"),
               mean(abs(medians[1, ] - medians[2, ])), tolerance = 1e-14)
})

test_that("item weights fall with crowding and are 1 for a lone item", {
  x <- rbind(matrix(0, 5, 2) + seq(0, 0.4, by = 0.1), c(10, 10))
  w <- lacuna_weights(x, cutoff = 1, exponent = 1)
  expect_identical(unname(w[6]), 1)
  # A crowd of five: each item's weight is 1 / (1 + sum of (1 - d / cutoff)).
  d <- as.matrix(lacuna_dist(x, "meansquared"))[1:5, 1:5]
  expect_equal(unname(w[1:5]), unname(1 / (1 + rowSums(1 - d) - 1)), tolerance = 1e-14)
})
