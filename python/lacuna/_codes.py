"""The one-letter codes of the library and the descriptive names accepted
for them.

Distance measures (x and y are two items; the sums run over the features
present in both, w are the feature weights):

===  ===================  ==================================================
'e'  ``sqeuclidean``      sum(w (x - y)^2) / sum(w): the weighted MEAN of the
                          squared differences, not its square root
'b'  ``cityblock``        sum(w |x - y|) / sum(w): the weighted mean of the
                          absolute differences
'c'  ``pearson``          1 - r, r the weighted Pearson correlation (0 to 2)
'a'  ``abs-pearson``      1 - |r| (0 to 1)
'u'  ``uncentered``       1 - sum(w x y) / sqrt(sum(w x^2) sum(w y^2)), the
                          uncentred correlation or cosine (0 to 2)
'x'  ``abs-uncentered``   1 - |uncentred correlation| (0 to 1)
's'  ``spearman``         1 - Spearman's rank correlation (weights ignored)
'k'  ``kendall``          1 - Kendall's tau-b (weights ignored)
===  ===================  ==================================================

Two items with no present feature in common are at distance 0 under every
measure.  A correlation with a constant item (no spread over the shared
features) gives distance 1.
"""

METRICS = {
    "e": ("sqeuclidean", "mean-squared-difference"),
    "b": ("cityblock", "manhattan", "mean-absolute-difference"),
    "c": ("pearson", "correlation"),
    "a": ("abs-pearson", "absolute-pearson", "abs-correlation"),
    "u": ("uncentered", "uncentred", "cosine"),
    "x": ("abs-uncentered", "absolute-uncentered", "abs-uncentred", "abs-cosine"),
    "s": ("spearman",),
    "k": ("kendall",),
}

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
    hint = ""
    if wanted == "euclidean":
        hint = (" 'e' (sqeuclidean) is the weighted mean of squared "
                "differences, without a square root;")
    raise ValueError(f"unknown {what} {value!r};{hint} choose one of {choices}")


def name(letter, table):
    """The descriptive name of a code."""
    return table[letter][0]
