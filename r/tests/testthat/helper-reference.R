# The reference host (a C program calling the exports directly, built with
# the library) runs an export on the same matrix; results come back as bit
# patterns.  The test suite of the build sets LACUNA_REFERENCE_HOST.

double_bits <- function(values) {
  vapply(values, function(v) {
    if (is.na(v)) return("NA")
    paste(as.character(writeBin(v, raw(), size = 8L, endian = "big")), collapse = "")
  }, "")
}

skip_without_reference_host <- function() {
  if (!nzchar(Sys.getenv("LACUNA_REFERENCE_HOST")))
    skip("LACUNA_REFERENCE_HOST is not set (the CMake test suite sets it)")
}

# Runs the reference host on x (rows as the library's rows) and returns its
# output lines.
reference_run <- function(x, adjust = "00000000", ...) {
  input <- tempfile(fileext = ".bits")
  on.exit(unlink(input))
  bits <- matrix(double_bits(as.vector(x)), nrow = nrow(x))
  writeLines(c(paste(nrow(x), ncol(x)), apply(bits, 1L, paste, collapse = " ")), input)
  out <- system2(Sys.getenv("LACUNA_REFERENCE_HOST"),
                 c(input, adjust, vapply(list(...), as.character, "")),
                 stdout = TRUE)
  status <- attr(out, "status")
  if (!is.null(status) && status != 0L) stop("reference host failed: ", status)
  out
}

# A numeric matrix of the integer columns of a space-separated block.
int_table <- function(lines) {
  do.call(rbind, lapply(strsplit(lines, " ", fixed = TRUE), as.integer))
}

# An exported result's values in the order of the library's ragged lower
# triangle (row i, then j < i).
ragged_order <- function(d) {
  m <- as.matrix(d)
  unlist(lapply(2:nrow(m), function(i) m[i, seq_len(i - 1L)]), use.names = FALSE)
}

# Every entry within `tolerance` relative error of the reference.
expect_relative <- function(actual, expected, tolerance, info = NULL) {
  expect_identical(length(actual), length(expected), info = info)
  worst <- max(abs(actual - expected) / abs(expected))
  expect_lte(worst, tolerance, label = paste("largest relative error", info))
}
