# Principal components against stats::prcomp.

test_that("singular values, rotation and scores agree with prcomp", {
  cases <- list(USArrests = list(as.matrix(USArrests), TRUE),
                iris = list(as.matrix(iris[, 1:4]), FALSE),
                wide = list(matrix(c(2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2, 3), 3), FALSE))
  for (name in names(cases)) {
    x <- cases[[name]][[1]]
    scaled <- cases[[name]][[2]]
    ours <- lacuna_prcomp(x, scale. = scaled)
    theirs <- prcomp(x, scale. = scaled)
    k <- min(dim(x)) - (nrow(x) <= ncol(x))  # a centred wide matrix has rank n-1
    expect_s3_class(ours, "prcomp")
    # prcomp's singular values, from LAPACK's decomposition of the same matrix.
    expect_relative(ours$d[seq_len(k)], svd(scale(x, scale = scaled))$d[seq_len(k)],
                    1e-12, info = name)
    expect_relative(ours$sdev[seq_len(k)], theirs$sdev[seq_len(k)], 1e-12, info = name)
    # Components are defined up to sign.
    signs <- sign(colSums(ours$rotation[, seq_len(k), drop = FALSE] *
                          theirs$rotation[, seq_len(k), drop = FALSE]))
    expect_equal(sweep(ours$rotation[, seq_len(k), drop = FALSE], 2, signs, "*"),
                 theirs$rotation[, seq_len(k), drop = FALSE], tolerance = 1e-10)
    expect_equal(ours$x %*% t(ours$rotation), scale(x, scale = scaled),
                 tolerance = 1e-12, ignore_attr = TRUE)
    expect_equal(ours$center, theirs$center)
  }
  expect_no_error(summary(lacuna_prcomp(USArrests)))
  expect_equal(predict(lacuna_prcomp(USArrests), USArrests),
               lacuna_prcomp(USArrests)$x, tolerance = 1e-12)
})

test_that("missing values are refused with a message that names NA", {
  expect_error(lacuna_prcomp(votes_repub), "NA.*row 1, column 1.*complete")
  expect_error(lacuna_prcomp(cbind(1:3, c(1, Inf, 2))), "infinite")
  complete <- votes_repub[complete.cases(votes_repub), ]
  expect_no_error(lacuna_prcomp(complete))
})

test_that("rank. keeps the leading components", {
  full <- lacuna_prcomp(USArrests)
  two <- lacuna_prcomp(USArrests, rank. = 2)
  expect_identical(two$x, full$x[, 1:2])
  expect_identical(two$rotation, full$rotation[, 1:2])
  expect_error(lacuna_prcomp(USArrests, rank. = 5), "rank. must be a whole number in 1 .. 4")
})

test_that("missing = \"iterative\" fills held-out values of a low-rank matrix", {
  set.seed(26)
  truth <- matrix(rnorm(200 * 3), 200) %*% matrix(rnorm(3 * 20), 3) +
    rep(4 * rnorm(20), each = 200) + 0.02 * rnorm(200 * 20)
  hole <- matrix(runif(200 * 20) < 0.1, 200)
  x <- truth
  x[hole] <- NA
  ours <- lacuna_prcomp(x, rank. = 3, missing = "iterative")
  expect_s3_class(ours, "prcomp")
  expect_true(ours$converged)
  expect_identical(ours$completed[!hole], truth[!hole])
  # Mean filling followed by R's svd, rank 3.
  filled <- x
  filled[hole] <- colMeans(x, na.rm = TRUE)[col(x)[hole]]
  centred <- scale(filled, scale = FALSE)
  s <- svd(centred, nu = 3, nv = 3)
  baseline <- sweep(s$u %*% (s$d[1:3] * t(s$v)), 2L, attr(centred, "scaled:center"), "+")
  rmse <- function(fit) sqrt(mean((fit[hole] - truth[hole])^2))
  expect_lte(5 * rmse(ours$completed), rmse(baseline))
  # On complete data, the plain analysis to rounding (column means summed
  # in another order).
  plain <- lacuna_prcomp(USArrests, rank. = 2)
  iterative <- lacuna_prcomp(USArrests, rank. = 2, missing = "iterative")
  expect_equal(iterative$d, plain$d[1:2], tolerance = 1e-12)
  expect_equal(iterative$x, plain$x, tolerance = 1e-10)
  expect_error(lacuna_prcomp(cbind(1:3, NA), missing = "iterative"), "column 2 of x has no value")
  expect_warning(lacuna_prcomp(votes_repub, missing = "iterative", max_iter = 1, tol = 0),
                 "did not settle")
})
