"""The measures named as scipy and R name them, and Z in scipy's conventions."""
import pathlib
import re

import numpy as np
import pytest

import lacuna
from lacuna import _codes
from conftest import needs

hierarchy = pytest.importorskip("scipy.cluster.hierarchy")
distance = pytest.importorskip("scipy.spatial.distance")

ROOT = pathlib.Path(__file__).resolve().parents[2]
PEERS = [("euclidean", "E"), ("sqeuclidean", "q"), ("cityblock", "B")]


def r_dist_rule(x, metric):
    """R dist's rule for missing values, pair by pair: the sum over the
    shared features times F / shared (the root of it for euclidean)."""
    n, f = x.shape
    out = []
    for i in range(n):
        for j in range(i + 1, n):
            both = ~np.isnan(x[i]) & ~np.isnan(x[j])
            d = x[i, both] - x[j, both]
            total = np.sum(np.abs(d)) if metric == "cityblock" else np.sum(d * d)
            scaled = total * f / both.sum()
            out.append(np.sqrt(scaled) if metric == "euclidean" else scaled)
    return np.array(out)


@pytest.fixture
def holed():
    rng = np.random.default_rng(8)
    x = rng.normal(size=(40, 6))
    x[rng.permutation(40)[:30], rng.integers(0, 6, 30)] = np.nan  # one a row at most
    x[5, :3] = np.nan  # shares two or three features with the others
    return x


@needs("CLibGetcondenseddistances")
class TestPeerDistances:
    @pytest.mark.parametrize("name, letter", PEERS)
    def test_equal_scipy_pdist_on_complete_data(self, name, letter):
        rng = np.random.default_rng(2)
        x = rng.normal(size=(30, 7))
        w = rng.uniform(0.5, 2.0, size=7)
        condensed = lacuna.distance_matrix(x, metric=name, condensed=True)
        assert condensed == pytest.approx(distance.pdist(x, name), rel=1e-13)
        assert np.array_equal(condensed, lacuna.distance_matrix(x, metric=letter,
                                                                condensed=True))
        weighted = lacuna.distance_matrix(x, metric=name, weights=w)
        assert weighted == pytest.approx(distance.squareform(distance.pdist(x, name, w=w)),
                                         rel=1e-13, abs=1e-15)

    @pytest.mark.parametrize("name", ["euclidean", "sqeuclidean", "cityblock", "manhattan"])
    def test_follow_r_dist_with_missing_values(self, holed, name):
        rule = "cityblock" if name == "manhattan" else name
        got = lacuna.distance_matrix(holed, metric=name, condensed=True)
        assert got == pytest.approx(r_dist_rule(holed, rule), rel=1e-13)

    def test_euclidean_is_sklearns_nan_euclidean(self, holed):
        pairwise = pytest.importorskip("sklearn.metrics.pairwise")
        got = lacuna.distance_matrix(holed)  # the default
        assert got == pytest.approx(pairwise.nan_euclidean_distances(holed), rel=1e-12, abs=1e-12)

    def test_square_and_condensed_hold_the_same_bits(self, holed):
        for metric in ["euclidean", "pearson", "kendall", "e"]:
            square = lacuna.distance_matrix(holed, metric=metric)
            condensed = lacuna.distance_matrix(holed, metric=metric, condensed=True)
            assert np.array_equal(distance.squareform(square, checks=False), condensed)
            assert np.array_equal(square, square.T) and np.all(np.diag(square) == 0)

    def test_older_analyses_refuse_the_peer_measures(self, holed):
        data = np.nan_to_num(holed)
        for metric in ["euclidean", "sqeuclidean", "cityblock", "E", "q", "B"]:
            for call in (lambda: lacuna.kmedoids(data, 3, init="assignment", metric=metric),
                         lambda: lacuna.som(data, metric=metric),
                         lambda: lacuna.item_weights(data, cutoff=1.0, metric=metric),
                         lambda: lacuna.cluster_distance(data, [0], [1], metric=metric)):
                with pytest.raises(ValueError, match="not available for this analysis"):
                    call()

    def test_the_mean_measures_keep_their_letters_under_new_names(self, holed):
        for letter, name in [("e", "mean-squared"), ("b", "mean-absolute")]:
            assert np.array_equal(lacuna.distance_matrix(holed, metric=letter),
                                  lacuna.distance_matrix(holed, metric=name))
        # 'q' is F times the mean of squares on complete data
        x = np.nan_to_num(holed)
        assert lacuna.distance_matrix(x, metric="q") == pytest.approx(
            6 * lacuna.distance_matrix(x, metric="e"), rel=1e-13)


@needs("CLibGetcondenseddistances", "CLibTreefromdistances")
class TestPeerTrees:
    # scipy's centroid linkage is Euclidean only
    @pytest.mark.parametrize("method, name", [
        (method, name) for method in ["single", "complete", "average", "centroid"]
        for name in ["euclidean", "sqeuclidean", "cityblock"]
        if (method, name) != ("centroid", "cityblock")])
    def test_heights_and_z_equal_scipy_on_complete_data(self, method, name):
        rng = np.random.default_rng(4)
        x = rng.normal(size=(40, 5))
        tree = lacuna.tree(x, method=method, metric=name)
        if method == "centroid":
            reference = hierarchy.linkage(x, "centroid")
            if name == "sqeuclidean":
                reference[:, 2] **= 2
        else:
            reference = hierarchy.linkage(distance.pdist(x, name), method)
        assert tree.raw_heights == pytest.approx(reference[:, 2], rel=1e-12)
        z = tree.linkage
        assert np.array_equal(z[:, [0, 1, 3]], reference[:, [0, 1, 3]])
        assert hierarchy.dendrogram(z, no_plot=True)["leaves"] == \
            hierarchy.dendrogram(reference, no_plot=True)["leaves"]

    @pytest.mark.parametrize("method", ["single", "complete", "average"])
    def test_missing_values_give_the_tree_of_r_dists_distances(self, holed, method):
        tree = lacuna.tree(holed, method=method, metric="cityblock")
        reference = hierarchy.linkage(r_dist_rule(holed, "cityblock"), method)
        assert tree.raw_heights == pytest.approx(reference[:, 2], rel=1e-12)
        assert np.array_equal(tree.linkage[:, :2], reference[:, :2])

    def test_centroid_on_cityblock_joins_the_closest_pair_first(self, holed):
        # The 1.2 linkage export takes every measure: its first join is the
        # closest pair under cityblock, at their distance.
        tree = lacuna.tree(holed, method="centroid", metric="cityblock")
        flat = lacuna.distance_matrix(holed, metric="cityblock", condensed=True)
        assert tree.raw_heights[0] == flat.min()


@needs("CLibGetcondenseddistances", "CLibTreefromdistances")
@pytest.mark.parametrize("method", ["single", "complete", "average"])
def test_z_on_tied_digits_gives_scipys_clusters_and_cuts(method):
    """Integer data tie many distances. Where the library and scipy join
    independent pairs at one height in another order, Z's rows differ but
    its clusters, heights and every cut do not."""
    datasets = pytest.importorskip("sklearn.datasets")
    x = datasets.load_digits().data[:300]
    tree = lacuna.tree(x, method=method)
    z = tree.linkage
    reference = hierarchy.linkage(x, method)
    assert hierarchy.is_valid_linkage(z)
    assert np.all(z[:, 0] < z[:, 1])

    def clusters(linkage):
        n = len(linkage) + 1
        members = {i: frozenset([i]) for i in range(n)}
        found = set()
        for k, (a, b, h, _) in enumerate(linkage):
            members[n + k] = members[int(a)] | members[int(b)]
            found.add((members[n + k], round(h, 9)))
        return found

    if method != "single":  # single linkage's binary trees under ties are not unique
        assert clusters(z) == clusters(reference)
    for height in np.unique(reference[:, 2])[::7]:
        ours = hierarchy.fcluster(z, height, "distance")
        theirs = hierarchy.fcluster(reference, height, "distance")
        assert len(set(zip(ours, theirs))) == len(set(ours)) == len(set(theirs))


def _c_codes(function):
    """The codes a function of src/numeric/measure_codes.h accepts."""
    source = (ROOT / "src" / "numeric" / "measure_codes.h").read_text()
    body = re.search(function + r"\(char code\) \{(.*?)\n\}", source, re.S).group(1)
    codes = set(re.findall(r"'(.)'", body))
    if "is_original_measure_code(code)" in body:
        codes |= _c_codes("is_original_measure_code")
    return codes


def test_the_binding_tables_are_the_c_table():
    assert set(_codes.METRICS) == _c_codes("is_measure_code")
    assert set(_codes.ORIGINAL_METRICS) == _c_codes("is_original_measure_code")
    assert set(_codes.PEER_METRICS) == _c_codes("is_measure_code") - _c_codes(
        "is_original_measure_code")
    r_source = (ROOT / "r" / "R" / "arguments.R").read_text()
    table = re.search(r"metric_codes <- c\((.*?)\)\n", r_source, re.S).group(1)
    r_codes = dict(re.findall(r"(\w+) = \"(.)\"", table))
    assert set(r_codes.values()) == _c_codes("is_measure_code")
    peers = set(re.findall(r"\"(.)\"", re.search(r"peer_metric_codes <- c\((.*?)\)",
                                                  r_source).group(1)))
    assert peers == set(_codes.PEER_METRICS)
    # The names mean the same in both: dist()'s "manhattan" is scipy's cityblock.
    for name, letter in r_codes.items():
        python_name = {"meansquared": "mean-squared", "meanabsolute": "mean-absolute",
                       "abspearson": "abs-pearson", "absuncentered": "abs-uncentered"}.get(
            name, name)
        assert python_name in _codes.METRICS[letter], name
