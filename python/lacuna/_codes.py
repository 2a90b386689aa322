"""The one-letter codes of the library and the descriptive names accepted
for them.

Distance measures (x and y are two items; the sums run over the features
present in both, w are the feature weights, W is the sum of all feature
weights and Ws the sum over the features present in both):

===  ===================  ==================================================
'E'  ``euclidean``        sqrt(W / Ws * sum(w (x - y)^2)): scipy's euclidean
                          on complete data; with missing values R dist's
                          rule (the sum times F / shared), which is also
                          scikit-learn's nan_euclidean_distances
'q'  ``sqeuclidean``      W / Ws * sum(w (x - y)^2), the square of 'E'
'B'  ``cityblock``        W / Ws * sum(w |x - y|): scipy's cityblock, R
                          dist's manhattan (also ``manhattan``)
'e'  ``mean-squared``     sum(w (x - y)^2) / Ws: the weighted MEAN of the
                          squared differences ('q' divided by W)
'b'  ``mean-absolute``    sum(w |x - y|) / Ws: the weighted mean of the
                          absolute differences ('B' divided by W)
'c'  ``pearson``          1 - r, r the weighted Pearson correlation (0 to 2)
'a'  ``abs-pearson``      1 - |r| (0 to 1)
'u'  ``uncentered``       1 - sum(w x y) / sqrt(sum(w x^2) sum(w y^2)), the
                          uncentred correlation or cosine (0 to 2)
'x'  ``abs-uncentered``   1 - |uncentred correlation| (0 to 1)
's'  ``spearman``         1 - Spearman's rank correlation (weights ignored)
'k'  ``kendall``          1 - Kendall's tau-b (weights ignored)
===  ===================  ==================================================

Two items with no present feature in common are at distance 0 under every
measure (R's dist gives NA).  A correlation with a constant item (no spread
over the shared features) gives distance 1.

'E', 'q' and 'B' are computed by the library's newer exports; the analyses
that still run on the older ones (k-means, k-medoids, the map, item weights,
group distances) take the other eight and say so for these three.
"""

# Checked against the library's C table (src/numeric/measure_codes.h) by
# the test suite: the same codes, and the peer codes only where the C side
# has them.
METRICS = {
    "E": ("euclidean",),
    "q": ("sqeuclidean", "squared-euclidean"),
    "B": ("cityblock", "manhattan"),
    "e": ("mean-squared", "mean-squared-difference"),
    "b": ("mean-absolute", "mean-absolute-difference"),
    "c": ("pearson", "correlation"),
    "a": ("abs-pearson", "absolute-pearson", "abs-correlation"),
    "u": ("uncentered", "uncentred", "cosine"),
    "x": ("abs-uncentered", "absolute-uncentered", "abs-uncentred", "abs-cosine"),
    "s": ("spearman",),
    "k": ("kendall",),
}

# The peers' measures, which only the 1.2 exports compute.
PEER_METRICS = "EqB"

# The eight measures of the older exports (which would read the peer codes
# as 'e').
ORIGINAL_METRICS = {letter: names for letter, names in METRICS.items()
                    if letter not in PEER_METRICS}

TREE_METHODS = {
    "s": ("single", "minimum"),
    "m": ("complete", "maximum"),
    "a": ("average", "upgma"),
    "c": ("centroid", "upgmc"),
    "w": ("ward", "ward.d2"),
    "q": ("weighted", "wpgma", "mcquitty"),
    "d": ("median", "wpgmc"),
}

# The linkages built by the 1.2 tree exports (the others keep the 1.1 ones).
LINKAGE_TREE_METHODS = ("c", "w", "q", "d")

CENTROID_METHODS = {
    "a": ("mean", "k-means", "kmeans"),
    "m": ("median", "k-medians", "kmedians"),
}

GROUP_DISTANCE_METHODS = {
    "a": ("mean", "mean-centroids"),
    "m": ("median", "median-centroids"),
    "s": ("single", "shortest", "minimum"),
    "x": ("complete", "longest", "maximum"),
    "v": ("average", "pairwise-average"),
}


def _normal(name):
    return name.strip().lower().replace("_", "-").replace(" ", "-")


def code(value, table, what):
    """The one-letter code for `value` (a code or a name) from `table`.

    Raises ValueError naming the choices when `value` is neither.
    """
    if isinstance(value, bytes):
        value = value.decode("latin-1")
    if not isinstance(value, str):
        raise ValueError(f"{what} must be a string, not {type(value).__name__}")
    if value in table:
        return value
    wanted = _normal(value)
    for letter, names in table.items():
        if wanted in names:
            return letter
    choices = ", ".join(f"'{letter}' ({names[0]})" for letter, names in table.items())
    if table is ORIGINAL_METRICS and (value in PEER_METRICS or any(
            wanted in METRICS[letter] for letter in PEER_METRICS)):
        letter = value if value in PEER_METRICS else next(
            letter for letter in PEER_METRICS if wanted in METRICS[letter])
        mean = {"E": "e", "q": "e", "B": "b"}[letter]
        raise ValueError(
            f"{what} {value!r} ({METRICS[letter][0]}) is not available for this "
            f"analysis yet (distance_matrix and tree take it); "
            f"'{mean}' ({METRICS[mean][0]}) gives the same ranking of "
            f"distances on complete data; choose one of {choices}")
    raise ValueError(f"unknown {what} {value!r}; choose one of {choices}")


def name(letter, table):
    """The descriptive name of a code."""
    return table[letter][0]
