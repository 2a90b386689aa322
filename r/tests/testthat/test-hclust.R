# Trees against stats::hclust, and the hclust object in R's own tools.

test_that("with meansquared, heights and cuts equal stats::hclust on squared distances / F", {
  set.seed(11)
  inputs <- list(USArrests = as.matrix(USArrests),
                 random = matrix(rnorm(40 * 5), 40, 5))
  for (name in names(inputs)) {
    x <- inputs[[name]]
    reference_distances <- dist(x)^2 / ncol(x)
    for (method in c("single", "complete", "average", "centroid")) {
      tree <- lacuna_hclust(x, method = method, metric = "meansquared")
      reference <- hclust(reference_distances, method = method)
      # Raise each node to the largest height below it, as the library's
      # node table does (only centroid linkage has inversions).
      raised <- function(h) {
        for (k in seq_along(h)) for (child in h$merge[k, ]) if (child > 0)
          h$height[k] <- max(h$height[k], h$height[child])
        h$height
      }
      expect_relative(raised(tree), raised(reference), 1e-12,
                      info = paste(name, method))
      expect_identical(cutree(tree, k = 1:10), cutree(reference, k = 1:10),
                       info = paste(name, method))
    }
  }
})

test_that("the tree is a valid hclust object that R's tools accept", {
  tree <- lacuna_hclust(votes_repub, method = "average", metric = "pearson")
  n <- nrow(votes_repub)
  expect_s3_class(tree, "hclust")
  expect_identical(tree$labels, rownames(votes_repub))
  expect_identical(tree$method, "average")
  expect_identical(tree$dist.method, "pearson")
  expect_identical(sort(tree$order), seq_len(n))
  # Every item once as a singleton, every node but the root once as a child,
  # and only earlier nodes referred to.
  expect_identical(sort(-tree$merge[tree$merge < 0]), seq_len(n))
  expect_identical(sort(tree$merge[tree$merge > 0]), seq_len(n - 2L))
  expect_true(all(tree$merge[, 1] < row(tree$merge)[, 1]) &&
              all(tree$merge[, 2] < row(tree$merge)[, 2]))
  # order is the left-to-right leaf order of the dendrogram.
  expect_identical(order.dendrogram(as.dendrogram(tree)), tree$order)
  expect_equal(attr(as.dendrogram(tree), "height"), max(tree$height))
  # cophenetic distance of two items is the height of the first merge that
  # holds both, found from the merge table by brute force.
  members <- vector("list", n - 1L)
  for (k in seq_len(n - 1L))
    members[[k]] <- unlist(lapply(tree$merge[k, ], function(v)
      if (v < 0) -v else members[[v]]))
  first_join <- matrix(0, n, n)
  for (k in rev(seq_len(n - 1L))) first_join[members[[k]], members[[k]]] <- tree$height[k]
  diag(first_join) <- 0
  expect_equal(as.matrix(cophenetic(tree)), first_join, ignore_attr = TRUE)
  pdf(NULL)
  on.exit(dev.off())
  expect_no_error(plot(tree))
  expect_no_error(rect.hclust(tree, k = 4))
  complete_rows <- votes_repub[, colSums(is.na(votes_repub)) == 0]
  expect_no_error(heatmap(complete_rows, Rowv = as.dendrogram(tree), Colv = NA))
})

test_that("a tree from lacuna_dist equals the tree from the data", {
  for (method in c("single", "complete", "average")) {
    from_data <- lacuna_hclust(votes_repub, method = method, metric = "spearman")
    from_dist <- lacuna_hclust(lacuna_dist(votes_repub, "spearman"), method = method)
    expect_identical(from_dist$merge, from_data$merge)
    expect_identical(from_dist$height, from_data$height)
    expect_identical(from_dist$labels, from_data$labels)
  }
})

test_that("byrow = FALSE clusters the columns like the transposed matrix", {
  x <- as.matrix(USArrests)
  expect_identical(lacuna_hclust(x, byrow = FALSE)$height,
                   lacuna_hclust(t(x))$height)
  expect_identical(lacuna_hclust(x, byrow = FALSE)$labels, colnames(x))
})

test_that("the node table is the ten-export form of the same tree", {
  x <- as.matrix(USArrests)
  for (method in c("single", "complete", "average", "centroid")) {
    table <- lacuna_tree_table(x, method = method)
    tree <- lacuna_hclust(x, method = method, metric = "meansquared")
    # The same children; within a row merge has hclust's order.
    magnitude <- ifelse(tree$merge < 0, -tree$merge - 1L, tree$merge)
    expect_identical(t(apply(as.matrix(table[, c("left", "right")]), 1, sort)),
                     t(apply(magnitude, 1, sort)))
    expect_identical(table$node, seq_len(nrow(x) - 1L))
    # Euclidean similarities: 1 - raised height / largest height.
    raised <- tree$height
    for (k in seq_along(raised)) for (child in tree$merge[k, ]) if (child > 0)
      raised[k] <- max(raised[k], raised[child])
    expect_equal(table$similarity, 1 - raised / max(tree$height), tolerance = 1e-15)
  }
  weighted <- lacuna_tree_table(x, item_weights = list(cutoff = 500, exponent = 1))
  expect_length(attr(weighted, "weights"), nrow(x))
  expect_true(all(attr(weighted, "weights") > 0 & attr(weighted, "weights") <= 1))
})

test_that("the methods beyond 1.1 give hclust's heights and clusters", {
  set.seed(5)
  x <- matrix(rnorm(40 * 4), 40, 4)
  d <- dist(x)
  for (method in c("ward.D2", "ward.D", "mcquitty", "median", "centroid")) {
    tree <- lacuna_hclust(d, method = method)
    reference <- hclust(d, method = method)
    expect_identical(tree$method, method)
    expect_relative(tree$height, reference$height, 1e-12, info = method)
    expect_identical(cutree(tree, k = 1:10), cutree(reference, k = 1:10),
                     info = method)
  }
  # From data: hclust of the metric's distances, missing values included.
  x[3, 2] <- NA
  for (method in c("ward.D2", "ward.D", "mcquitty", "median")) {
    tree <- lacuna_hclust(x, method = method, metric = "cityblock")
    reference <- hclust(lacuna_dist(x, metric = "cityblock"), method = method)
    expect_relative(tree$height, reference$height, 1e-12, info = method)
  }
  expect_error(lacuna_hclust(d, method = "ward"), "unknown method")
})

test_that("the optimal leaf order keeps the merges and costs no more", {
  set.seed(9)
  d <- dist(matrix(rnorm(30 * 3), 30, 3))
  tree <- lacuna_hclust(d, method = "average")
  ordered <- lacuna_optimal_leaf_order(tree, d)
  cost <- function(order) {
    m <- as.matrix(d)
    sum(m[cbind(order[-length(order)], order[-1])])
  }
  expect_identical(apply(ordered$merge, 1, sort), apply(tree$merge, 1, sort))
  expect_identical(ordered$height, tree$height)
  expect_lte(cost(ordered$order), cost(tree$order))
  expect_identical(order.dendrogram(as.dendrogram(ordered)), ordered$order)
  expect_error(lacuna_optimal_leaf_order(tree, dist(1:3)), "holds 3 items")
})

test_that("the default euclidean tree is hclust(dist(x))'s, with and without NA", {
  set.seed(3)
  x <- matrix(rnorm(40 * 5), 40, 5)
  holed <- x
  holed[cbind(sample(40, 20), sample(5, 20, replace = TRUE))] <- NA  # one per row at most
  for (data in list(x, holed)) {
    for (method in c("single", "complete", "average")) {
      for (metric in c("euclidean", "manhattan")) {
        info <- paste(method, metric, anyNA(data))
        ours <- lacuna_hclust(data, method = method, metric = metric)
        theirs <- hclust(dist(data, metric), method = method)
        expect_equal(ours$height, theirs$height, tolerance = 1e-13, info = info)
        # No tied distances here: the same merges, in hclust's row order.
        expect_identical(ours$merge, theirs$merge, info = info)
        expect_identical(ours$order, theirs$order, info = info)
      }
    }
  }
  usa <- as.matrix(USArrests)
  for (method in c("single", "complete", "average"))
    expect_equal(lacuna_hclust(usa, method)$height, hclust(dist(usa), method)$height,
                 tolerance = 1e-13, info = method)
  expect_equal(max(lacuna_hclust(usa, "complete")$height), max(hclust(dist(usa))$height))
  expect_error(lacuna_hclust(usa, "centroid"), "meansquared")
})
