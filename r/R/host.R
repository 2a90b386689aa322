# The loaded library: its version and its random generator.

lacuna_version <- function() {
  number <- .Call(lacuna_c_version)
  numeric_version(sprintf("%d.%d.%d", number %/% 10000L,
                          (number %/% 100L) %% 100L, number %% 100L))
}

lacuna_random_state <- function(state) {
  if (missing(state)) return(.Call(lacuna_c_get_random_state))
  state <- random_state(state)
  .Call(lacuna_c_set_random_state, state)
  invisible(state)
}

lacuna_threads <- function(count) {
  if (missing(count)) return(.Call(lacuna_c_get_threads))
  count <- count_arg(count, "count")
  .Call(lacuna_c_set_threads, count)
  invisible(count)
}
