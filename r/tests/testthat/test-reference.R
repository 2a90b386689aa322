# With missing values the package's results are the exports' results bit for
# bit: the reference host calls the exports directly on the same matrix.

votes <- votes_repub
adjustments <- list(
  none = list(r = lacuna_adjust(), code = "00000000"),
  centred = list(r = lacuna_adjust(center_rows = "median", normalize_columns = TRUE),
                 code = "00100001"))

test_that("distance matrices", {
  skip_without_reference_host()
  for (a in adjustments) for (metric in c("e", "b", "c", "s", "k")) for (byrow in c(TRUE, FALSE)) {
    d <- lacuna_dist(votes, metric, byrow = byrow, adjust = a$r)
    expected <- reference_run(votes, a$code, "dist", metric, as.integer(!byrow))
    expect_identical(double_bits(ragged_order(d)), expected,
                     info = paste(metric, byrow, a$code))
  }
})

test_that("trees as built and the node table", {
  skip_without_reference_host()
  for (a in adjustments) for (method in c("s", "m", "a", "c")) for (metric in c("e", "u", "s")) {
    tree <- lacuna_hclust(votes, method = method, metric = metric, adjust = a$r)
    lines <- strsplit(reference_run(votes, a$code, "tree", metric, method, 0), " ")
    children <- do.call(rbind, lapply(lines, function(l) as.integer(l[1:2])))
    # hclust's merge back to the library's numbering.
    library_children <- ifelse(tree$merge < 0, -tree$merge - 1L, -tree$merge)
    # The same children; within a row merge has hclust's order.
    expect_identical(t(apply(library_children, 1, sort)), t(apply(children, 1, sort)),
                     info = paste(method, metric))
    expect_identical(double_bits(tree$height), vapply(lines, `[`, "", 3L))
    table <- lacuna_tree_table(votes, method = method, metric = metric, adjust = a$r)
    lines <- strsplit(reference_run(votes, a$code, "table", metric, method, 0), " ")
    expect_identical(as.matrix(table[, 1:3]),
                     `dimnames<-`(do.call(rbind, lapply(lines, function(l) as.integer(l[1:3]))),
                                  list(NULL, c("node", "left", "right"))))
    expect_identical(double_bits(table$similarity), vapply(lines, `[`, "", 4L))
  }
})

test_that("k-means and k-medians with a given random state", {
  skip_without_reference_host()
  state <- c(12345L, 67890L)
  for (a in adjustments) for (method in c("a", "m")) for (byrow in c(TRUE, FALSE)) {
    k <- if (byrow) 4L else 3L
    fit <- lacuna_kmeans(votes, k, nstart = 5, init = "assignment", single_moves = FALSE,
                         method = method, metric = "e", byrow = byrow, adjust = a$r,
                         seed = state)
    out <- reference_run(votes, a$code, "kcluster", k, 5, method, "e",
                         as.integer(!byrow), state[1], state[2])
    expect_identical(unname(fit$cluster) - 1L, as.integer(strsplit(out[1], " ")[[1]]))
    expect_identical(double_bits(fit$error), out[2])
    expect_identical(fit$found, as.integer(out[3]))
    # Centroids in the library's shape: k x features, or features x k.
    centres <- if (byrow) fit$centers else t(fit$centers)
    expect_identical(double_bits(as.vector(t(centres))), out[-(1:3)])
  }
})

test_that("k-medoids from the data and from its distance matrix", {
  skip_without_reference_host()
  state <- c(2024L, 77L)
  for (metric in c("e", "c", "k")) {
    expected <- reference_run(votes, "00000000", "kmedoids", 4, 6, metric, 0,
                              state[1], state[2])
    medoid_of_item <- as.integer(strsplit(expected[1], " ")[[1]]) + 1L
    for (input in list(votes, lacuna_dist(votes, metric))) {
      fit <- if (inherits(input, "dist"))
               lacuna_kmedoids(input, 4, nstart = 6, seed = state, init = "assignment")
             else lacuna_kmedoids(input, 4, nstart = 6, metric = metric, seed = state,
                                  init = "assignment")
      expect_identical(unname(fit$id.med[fit$clustering]), medoid_of_item)
      expect_identical(double_bits(fit$total), expected[2])
      expect_identical(fit$found, as.integer(expected[3]))
    }
  }
})

test_that("PAM from the data and from its distance matrix", {
  skip_without_reference_host()
  state <- c(2024L, 77L)
  for (metric in c("e", "b", "k")) for (init in c("build", "random")) {
    expected <- reference_run(votes, "00000000", "pam", 4, substr(init, 1, 1), 6,
                              metric, 0, state[1], state[2])
    for (input in list(votes, lacuna_dist(votes, metric))) {
      fit <- if (inherits(input, "dist"))
               lacuna_kmedoids(input, 4, nstart = 6, seed = state, init = init)
             else lacuna_kmedoids(input, 4, nstart = 6, metric = metric, seed = state,
                                  init = init)
      expect_identical(unname(fit$id.med) - 1L,
                       as.integer(strsplit(expected[1], " ")[[1]]))
      expect_identical(unname(fit$clustering) - 1L,
                       as.integer(strsplit(expected[2], " ")[[1]]))
      expect_identical(double_bits(fit$total), expected[3])
      expect_identical(fit$found, as.integer(expected[4]))
    }
  }
})

test_that("self-organising map and item weights", {
  skip_without_reference_host()
  state <- c(99L, 100L)
  for (byrow in c(TRUE, FALSE)) {
    map <- lacuna_som(votes, 3, 4, iterations = 300, tau = 0.05, metric = "c",
                      byrow = byrow, seed = state)
    out <- reference_run(votes, "00000000", "som", 3, 4, 0.05, 300, "c",
                         as.integer(!byrow), state[1], state[2])
    cells <- 3 * 4 * ncol(map$codes)
    expect_identical(double_bits(as.vector(t(map$codes))), out[seq_len(cells)])
    expect_identical(unname(map$cells) - 1L, int_table(out[-seq_len(cells)]))
  }
  for (metric in c("e", "c")) {
    w <- lacuna_weights(votes, cutoff = 0.3, exponent = 2, metric = metric)
    expect_identical(double_bits(unname(w)),
                     reference_run(votes, "00000000", "weights", 0.3, 2, metric, 0))
  }
})
