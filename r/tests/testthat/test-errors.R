# Bad arguments stop with a message that says what to fix.

test_that("argument errors name the argument and the fix", {
  x <- as.matrix(USArrests)
  cases <- list(
    list(quote(lacuna_dist(x, "euclid")), "unknown metric \"euclid\": use one of euclidean"),
    list(quote(lacuna_dist(x, weights = 1:3)), "one number per feature: 4, got 3"),
    list(quote(lacuna_dist(x[1, , drop = FALSE])), "at least two items \\(rows\\), got 1"),
    list(quote(lacuna_dist(iris)), "'Species' is not numeric"),
    list(quote(lacuna_dist(letters)), "numeric matrix or data frame, not character"),
    list(quote(lacuna_dist(x, byrow = NA)), "'byrow' must be TRUE"),
    list(quote(lacuna_hclust(x, method = "ward")), "unknown method \"ward\""),
    list(quote(lacuna_hclust(dist(x), method = "wards")), "unknown method \"wards\""),
    list(quote(lacuna_hclust(dist(x), metric = "pearson")), "leave 'metric'"),
    list(quote(lacuna_kmeans(x, 51)), "k = 51 clusters need at least 51 items, got 50"),
    list(quote(lacuna_kmeans(x, 0)), "'k' must be a whole number of at least 1"),
    list(quote(lacuna_kmeans(x, 2, nstart = 1.5)), "'nstart' must be a whole number"),
    list(quote(lacuna_kmeans(x, start = rep(c(1, 3), 25))), "leaves a cluster empty"),
    list(quote(lacuna_kmeans(x, 3, start = rep(1:2, 25))), "numbers 2 clusters but k is 3"),
    list(quote(lacuna_kmeans(x, 2, seed = c(0, 5))), "two-integer 'seed' needs"),
    list(quote(lacuna_kmeans(x, 2, init = "forgy")), "unknown init \"forgy\""),
    list(quote(lacuna_kmeans(x, 3, init = x[1:2, ])), "'init' holds 2 centres but k is 3"),
    list(quote(lacuna_kmeans(x, init = x[1:2, 1:3])), "numeric matrix of k rows and 4"),
    list(quote(lacuna_kmeans(x, init = rbind(x[1, ], NA))), "'init' centre 2 has no value"),
    list(quote(lacuna_kmeans(x, 2, seed = "a")), "'seed' must be NULL"),
    list(quote(lacuna_kmeans(x, 2, adjust = list())), "'adjust' must come from lacuna_adjust"),
    list(quote(lacuna_kmedoids(dist(x), 60)), "need at least 60 items, got 50"),
    list(quote(lacuna_kmedoids(dist(x), 2, byrow = FALSE)), "leave 'metric'"),
    list(quote(lacuna_kmedoids(x, 3, start = rep(1:2, 25))), "numbers 2 clusters but k is 3"),
    list(quote(lacuna_centroids(x, 1:3)), "one cluster number \\(1, 2, ...\\) per item: 50"),
    list(quote(lacuna_medoids(x, rep(1, 50))), "must be a dist object"),
    list(quote(lacuna_group_distance(x, 1:2, 51)), "'group2' must hold item numbers between 1 and 50"),
    list(quote(lacuna_group_distance(x, "Atlantis", 1)), "unknown items: Atlantis"),
    list(quote(lacuna_som(x, 0, 2)), "'xdim' must be a whole number of at least 1"),
    list(quote(lacuna_som(x, tau = NA)), "'tau'"),
    list(quote(lacuna_tree_table(x, item_weights = list(cutoff = 0))), "'item_weights' must be"),
    list(quote(lacuna_adjust(center_rows = "mode")), "should be one of"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
})

test_that("a dist with NA is refused", {
  d <- dist(1:3)
  d[2] <- NA
  expect_error(lacuna_hclust(d), "holds NA")
})
