"""``lacuna choose-k`` end to end, and what the pictures show: the colour
scale of heatmaps, PCA scores to equal scale, the silhouette plot."""
import os

import numpy as np
import pytest

import lacuna
from conftest import DATA, read
from lacuna.cli import main

pytest.importorskip("matplotlib")
sklearn_metrics = pytest.importorskip("sklearn.metrics")
from lacuna import pictures  # noqa: E402

IRIS = os.path.join(DATA, "iris.tsv")


def run(capsys, *argv):
    status = main([str(a) for a in argv])
    captured = capsys.readouterr()
    return status, captured.out, captured.err


def rows_of(text):
    lines = text.strip().splitlines()
    assert lines[0].split("\t") == ["k", "silhouette", "calinski_harabasz", "davies_bouldin"]
    return np.array([[float(cell) for cell in line.split("\t")] for line in lines[1:]])


@pytest.mark.parametrize("method", ["kmeans", "kmedoids", "tree"])
def test_choose_k_writes_the_indices_of_each_k(capsys, tmp_path, method):
    values = read("iris.tsv")[0]
    curve, plot = tmp_path / "curve.png", tmp_path / "silhouette.svg"
    status, out, err = run(capsys, "choose-k", IRIS, "--method", method, "-K", 5,
                           "--seed", 3, "--picture", curve, "--silhouette-picture", plot)
    assert status == 0, err
    got = rows_of(out)
    assert got[:, 0].tolist() == [2, 3, 4, 5]
    tree = lacuna.tree(values, method="average", metric="euclidean")
    for k, width, ch, db in got:
        k = int(k)
        if method == "kmeans":
            labels = lacuna.kcluster(values, k, passes=10, random_state=3,
                                     metric="euclidean").labels
        elif method == "kmedoids":
            labels = lacuna.kmedoids(values, k, passes=10, random_state=3,
                                     metric="euclidean").labels
        else:
            labels = tree.cut(k)
        assert width == lacuna.silhouette(values, labels, metric=lacuna.validity._EUCLIDEAN).mean
        assert ch == pytest.approx(sklearn_metrics.calinski_harabasz_score(values, labels),
                                   rel=1e-12)
        assert db == pytest.approx(sklearn_metrics.davies_bouldin_score(values, labels),
                                   rel=1e-12)
    best = int(got[np.argmax(got[:, 1]), 0])
    assert f"best k by the mean silhouette width: {best}" in err
    assert curve.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert plot.read_text().lstrip().startswith("<?xml")


@pytest.mark.parametrize("argv,message", [
    (["-K", 1], "K must be at least 2"),
    (["--method", "tree", "--linkage", "ward-ish"], "unknown linkage method"),
    (["--silhouette-metric", "chebyshev"], "unknown metric"),
    (["--silhouette-picture", "plot.gif"], "png or .svg"),
])
def test_choose_k_refuses_in_one_line(capsys, argv, message):
    status, out, err = run(capsys, "choose-k", IRIS, *argv)
    assert status == 2 and out == ""
    assert message in err and err.count("\n") == 1


def test_heatmap_colour_scale_follows_the_data():
    rng = np.random.default_rng(1)
    positive = rng.random((6, 4)) * 5 + 1
    cases = [(positive, "auto", (positive.min(), positive.max()), "YlGnBu"),
             (positive - 3, "auto", (-np.abs(positive - 3).max(), np.abs(positive - 3).max()),
              "RdBu_r"),
             (positive, "diverging", (-positive.max(), positive.max()), "RdBu_r"),
             (-positive, "auto", (-positive.max(), -positive.min()), "YlGnBu")]
    for data, scale, limits, name in cases:
        figure = pictures.heatmap(data, scale=scale)
        image = next(ax.images[0] for ax in figure.axes if ax.images and
                     ax.images[0].get_array().shape == data.shape)
        assert image.get_clim() == pytest.approx(limits)
        assert image.get_cmap().name == name


def test_pca_scores_are_drawn_to_equal_scale():
    result = lacuna.pca(read("iris.tsv")[0])
    figure = pictures.pca_plot(result)
    assert figure.axes[0].get_aspect() == 1.0


def test_pca_clusters_colour_what_is_drawn(capsys, monkeypatch, tmp_path):
    seen = {}
    original = pictures.pca_plot

    def spy(result, **options):
        seen["labels"] = options["labels"]
        return original(result, **options)

    monkeypatch.setattr(pictures, "pca_plot", spy)
    status, _, err = run(capsys, "pca", os.path.join(DATA, "wine.tsv"), "--scale", "-k", 3,
                         "--seed", 2, "--picture", tmp_path / "pca.png")
    assert status == 0, err
    values = read("wine.tsv")[0]
    scaled = (values - values.mean(axis=0)) / values.std(axis=0, ddof=1)
    expected = lacuna.kcluster(scaled, 3, random_state=2).labels
    assert seen["labels"] == expected.tolist()


def test_silhouette_plot_draws_one_bar_per_item_sorted_in_clusters():
    values = read("iris.tsv")[0]
    labels = np.repeat(["a", "b", "c"], 50)
    result = lacuna.silhouette(values, labels, metric="b")
    figure = pictures.silhouette_plot(result, labels)
    bars = figure.axes[0].patches
    assert len(bars) == 150
    widths = np.array([bar.get_width() for bar in bars])
    for start in (0, 50, 100):
        assert np.all(np.diff(widths[start:start + 50]) <= 0)
    assert sorted(widths) == sorted(result.widths)
