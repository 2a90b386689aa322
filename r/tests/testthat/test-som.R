# Self-organising map.

test_that("the map has one code row per cell and puts each item in its nearest cell", {
  x <- as.matrix(iris[, 1:4])
  map <- lacuna_som(x, xdim = 3, ydim = 2, iterations = 500, seed = 1)
  expect_s3_class(map, "lacuna_som")
  expect_identical(dim(map$codes), c(6L, 4L))
  expect_identical(rownames(map$codes), c("1,1", "1,2", "2,1", "2,2", "3,1", "3,2"))
  expect_identical(dim(map$cells), c(150L, 2L))
  # Items are compared with the cells on the scaled data: the nearest cell
  # under the library's Euclidean distance (mean squared difference).
  distances <- as.matrix(dist(rbind(map$codes, x)))[-(1:6), 1:6]
  expect_identical(unname(map$unit), unname(apply(distances, 1, which.min)))
  expect_identical(unname(map$unit), unname((map$cells[, "x"] - 1L) * 2L + map$cells[, "y"]))
})

test_that("set.seed() twice gives the same map; plot draws it", {
  set.seed(1); a <- lacuna_som(votes_repub, 4, 4, iterations = 200)
  set.seed(1); b <- lacuna_som(votes_repub, 4, 4, iterations = 200)
  expect_identical(a, b)
  pdf(NULL)
  on.exit(dev.off())
  expect_no_error(plot(a))
  expect_no_error(plot(a, type = "counts"))
})
