# Rebuilds data/votes_repub.rda from the repository's data/votes_repub.tsv.
#   cd r && Rscript tools/make-data.R
votes <- read.delim("../data/votes_repub.tsv", row.names = 1, check.names = FALSE,
                    na.strings = "")
votes_repub <- as.matrix(votes)
storage.mode(votes_repub) <- "double"
save(votes_repub, file = "data/votes_repub.rda", compress = "xz", version = 2)
