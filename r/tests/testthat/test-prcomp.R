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
