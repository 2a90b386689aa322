# The loaded library: version, random state, threads.

test_that("the loaded library is version 1.1 or later", {
  expect_true(lacuna_version() >= "1.1")
})

test_that("the random state reads back as set", {
  lacuna_random_state(c(12345, 67890))
  expect_identical(lacuna_random_state(), c(12345L, 67890L))
  expect_error(lacuna_random_state(c(0, 1)), "two-integer 'seed' needs")
})

test_that("results are the same bits for any thread count", {
  old <- lacuna_threads()
  on.exit(lacuna_threads(old))
  run <- function() list(
    dist = lacuna_dist(votes_repub, "spearman"),
    tree = lacuna_hclust(votes_repub, method = "complete", metric = "kendall"),
    kmeans = lacuna_kmeans(votes_repub, 4, nstart = 4, seed = 3),
    kmedoids = lacuna_kmedoids(votes_repub, 4, nstart = 4, seed = 3))
  lacuna_threads(1)
  one <- run()
  lacuna_threads(4)
  expect_identical(lacuna_threads(), 4L)
  expect_identical(run(), one)
})
