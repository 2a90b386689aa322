# k-medoids: the partition's own invariants, dist input, reproducibility.

test_that("every item sits with its nearest medoid and the objective sums them", {
  d <- lacuna_dist(votes_repub, "pearson")
  m <- as.matrix(d)
  fit <- lacuna_kmedoids(d, 4, nstart = 10, seed = 9)
  expect_identical(sort(unique(fit$clustering)), 1:4)
  expect_identical(unname(fit$clustering[fit$id.med]), 1:4)
  to_medoids <- m[, fit$id.med]
  nearest <- apply(to_medoids, 1, min)
  expect_equal(to_medoids[cbind(seq_len(nrow(m)), fit$clustering)], unname(nearest))
  expect_equal(fit$total, sum(nearest), tolerance = 1e-13)
  # Each medoid has the smallest distance sum within its cluster.
  for (cluster in 1:4) {
    members <- which(fit$clustering == cluster)
    sums <- colSums(m[members, members, drop = FALSE])
    expect_identical(unname(members[which.min(sums)]), unname(fit$id.med[cluster]))
  }
})

test_that("from a dist object and from the data the result is the same", {
  from_data <- lacuna_kmedoids(votes_repub, 3, nstart = 4, metric = "kendall", seed = 4)
  from_dist <- lacuna_kmedoids(lacuna_dist(votes_repub, "kendall"), 3, nstart = 4, seed = 4)
  expect_identical(from_dist$clustering, from_data$clustering)
  expect_identical(from_dist$total, from_data$total)
  expect_identical(from_dist$found, from_data$found)
})

test_that("set.seed() twice gives the same medoids; a stats::dist works too", {
  d <- dist(USArrests)
  set.seed(1); a <- lacuna_kmedoids(d, 3, nstart = 3)
  set.seed(1); b <- lacuna_kmedoids(d, 3, nstart = 3)
  expect_identical(a, b)
  expect_identical(names(a$clustering)[a$id.med], rownames(USArrests)[a$id.med])
})

test_that("with the same start as cluster::pam's medoids the partition agrees", {
  skip_if_not_installed("cluster")
  d <- dist(USArrests)
  reference <- cluster::pam(d, 3)
  # A start from pam's clustering: the library's iterations keep a
  # partition in which every item already has its nearest medoid.
  fit <- lacuna_kmedoids(d, start = reference$clustering)
  expect_identical(sort(unname(fit$id.med)), sort(reference$id.med))
})

test_that("medoids of a given clustering", {
  d <- lacuna_dist(USArrests, "cityblock")
  m <- as.matrix(d)
  cluster <- rep(c(1, 2, 4), length.out = 50)
  result <- lacuna_medoids(d, cluster)
  expect_identical(result$cluster, 1:4)
  for (c in c(1, 2, 4)) {
    members <- which(cluster == c)
    sums <- colSums(m[members, members])
    expect_identical(result$medoid[c], members[which.min(sums)])
    expect_equal(result$distance_sum[c], min(sums), tolerance = 1e-13)
  }
  expect_true(is.na(result$medoid[3]) && is.na(result$distance_sum[3]))
})

test_that("the default is cluster::pam's default: the same medoids and total", {
  skip_if_not_installed("cluster")
  sets <- list(USArrests = USArrests, ruspini = cluster::ruspini,
               iris = iris[, 1:4],
               votes.repub = cluster::votes.repub[complete.cases(cluster::votes.repub), ])
  for (name in names(sets)) {
    d <- dist(sets[[name]])
    for (k in 2:6) {
      reference <- cluster::pam(d, k)
      fit <- lacuna_kmedoids(d, k)
      expect_identical(unname(fit$id.med), sort(unname(reference$id.med)), info = name)
      expect_equal(fit$total, unname(reference$objective[["swap"]]) * attr(d, "Size"),
                   tolerance = 1e-12, info = name)
      expect_identical(fit$found, 1L)
    }
  }
})

test_that("random starts repeat with a seed; bad init and distances are refused", {
  d <- dist(USArrests)
  a <- lacuna_kmedoids(d, 4, init = "random", nstart = 5, seed = 3)
  expect_identical(lacuna_kmedoids(d, 4, init = "random", nstart = 5, seed = 3), a)
  expect_true(a$found >= 1L && a$found <= 5L)
  expect_error(lacuna_kmedoids(d, 4, init = "kmeans++"), "should be one of")
  bad <- d
  bad[3] <- Inf
  expect_error(lacuna_kmedoids(bad, 2), "must be finite")
})

test_that("the result is a pam object that silhouette(), clusplot() and plot() take", {
  skip_if_not_installed("cluster")
  d <- dist(USArrests)
  for (k in c(2, 4)) {
    reference <- cluster::pam(d, k)
    fit <- lacuna_kmedoids(d, k)
    expect_s3_class(fit, c("pam", "partition"))
    expect_equal(fit$objective[["swap"]], reference$objective[["swap"]], tolerance = 1e-12)
    expect_setequal(fit$medoids, reference$medoids)
    ours <- cluster::silhouette(fit)
    theirs <- cluster::silhouette(reference)
    expect_equal(ours[rownames(theirs), "sil_width"], theirs[, "sil_width"], tolerance = 1e-12)
    expect_equal(summary(ours)$avg.width, summary(theirs)$avg.width, tolerance = 1e-12)
    expect_equal(unname(fit$clusinfo[, "size"]), as.numeric(table(fit$clustering)))
    from_data <- lacuna_kmedoids(USArrests, k)
    expect_identical(unname(from_data$medoids), unname(as.matrix(USArrests)[from_data$id.med, ]))
    pdf(NULL)
    expect_no_error(cluster::clusplot(fit))
    expect_no_error(cluster::clusplot(from_data))
    expect_no_error(plot(from_data))
    dev.off()
  }
})
