"""The command line end to end on the bundled data."""
import csv
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import numpy as np
import pytest

import newick
from conftest import DATA, needs, read
from lacuna.cli import main

pytestmark = needs("CLibSetrandomstate", "CLibHierarchicalTree", "CLibGetdistancematrix")
VOTES = os.path.join(DATA, "votes_repub.tsv")
IRIS = os.path.join(DATA, "iris.tsv")


def run(capsys, *argv):
    status = main([str(a) for a in argv])
    captured = capsys.readouterr()
    return status, captured.out, captured.err


def table(text_or_path):
    text = open(text_or_path).read() if os.path.exists(str(text_or_path)) else text_or_path
    rows = list(csv.reader(text.splitlines(), delimiter="\t"))
    return rows[0], rows[1:]


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR"
    return struct.unpack(">II", head[16:24])


def svg_size_in_px(path):
    root = ElementTree.parse(path).getroot()
    assert root.tag.endswith("svg")
    points = [float(root.get(side).rstrip("pt")) for side in ("width", "height")]
    return tuple(p * 100 / 72 for p in points)  # at the PNG's 100 dpi


def close_to(size, expected):
    """Sizes in pixels, within the pixel a PNG's truncation takes off."""
    return all(abs(a - b) <= 1 for a, b in zip(size, expected))


def test_the_main_job_tree_clusters_newick_and_heatmap(capsys, tmp_path):
    out = {name: tmp_path / name for name in ("tree.tsv", "clusters.tsv", "tree.nwk",
                                              "heatmap.png", "heatmap.svg")}
    status, stdout, stderr = run(capsys, "tree", VOTES, "--center-columns", "mean", "-k", 4,
                                 "--labels", out["clusters.tsv"], "--newick", out["tree.nwk"],
                                 "--picture", out["heatmap.png"], "--out", out["tree.tsv"])
    assert status == 0 and stdout == ""
    values, states, elections = read("votes_repub.tsv")
    header, rows = table(out["tree.tsv"])
    assert header[:6] == ["node", "left", "right", "height", "raw_height", "count"]
    assert len(rows) == 49 and int(rows[-1][5]) == 50
    heights = [float(r[3]) for r in rows]
    assert all(h >= 0 for h in heights)
    header, rows = table(out["clusters.tsv"])
    assert [r[0] for r in rows] == states and {int(r[1]) for r in rows} == {0, 1, 2, 3}
    leaves, depth = newick.parse(open(out["tree.nwk"]).read())
    assert sorted(leaves) == sorted(states)
    assert max(depth.values()) == pytest.approx(heights[-1], rel=1e-9)
    width, height = png_size(out["heatmap.png"])
    assert 900 <= width <= 2000 and 900 <= height <= 2000
    run(capsys, "tree", VOTES, "--center-columns", "mean", "--picture", out["heatmap.svg"],
        "--dendrogram", tmp_path / "tree.svg", "-k", 4, "--labels", tmp_path / "again.tsv")
    assert close_to(svg_size_in_px(out["heatmap.svg"]), (width, height))
    assert close_to(svg_size_in_px(tmp_path / "tree.svg"), (700, 100 * (0.2 * 50 + 1.2)))


def test_clusters_of_the_columns(capsys, tmp_path):
    status, stdout, _ = run(capsys, "kmedoids", VOTES, "--columns", "-k", 3, "--seed", 1,
                            "--metric", "pearson", "--picture", tmp_path / "k.png")
    width, height = png_size(tmp_path / "k.png")
    assert width > height > 500  # 31 elections down, 50 states across
    header, rows = table(stdout)
    assert status == 0 and header == ["name", "cluster", "medoid"] and len(rows) == 31
    medoids = {r[2] for r in rows}
    assert len(medoids) == 3 and all(m.startswith("X") for m in medoids)


@pytest.mark.parametrize("command", ["kmeans", "kmedians", "kmedoids"])
def test_partitions_repeat_with_a_seed(capsys, tmp_path, command):
    first = run(capsys, command, IRIS, "-k", 3, "--seed", 4, "--passes", 3)
    second = run(capsys, command, IRIS, "-k", 3, "--seed", 4, "--passes", 3)
    assert first[0] == 0 and first[1] == second[1]
    header, rows = table(first[1])
    assert len(rows) == 150 and {int(r[1]) for r in rows} == {0, 1, 2}
    assert "found by" in first[2]


def test_centroids_file(capsys, tmp_path):
    status, stdout, _ = run(capsys, "kmeans", IRIS, "-k", 2, "--seed", 1, "--centroids",
                            tmp_path / "c.tsv")
    header, rows = table(tmp_path / "c.tsv")
    assert status == 0 and len(header) == 5 and len(rows) == 2
    labels = np.array([int(r[1]) for r in table(stdout)[1]])
    iris = read("iris.tsv")[0]
    for cluster, *values in rows:
        assert np.array(values, float) == pytest.approx(
            iris[labels == int(cluster)].mean(axis=0), rel=1e-12)


def test_som_and_its_picture(capsys, tmp_path):
    picture = tmp_path / "som.svg"
    status, stdout, _ = run(capsys, "som", IRIS, "--grid", 3, 2, "--seed", 3, "--picture",
                            picture, "--cells", tmp_path / "cells.tsv", "--component",
                            "petal length (cm)")
    header, rows = table(stdout)
    assert status == 0 and header == ["name", "x", "y"] and len(rows) == 150
    assert {(int(r[1]), int(r[2])) for r in rows} <= {(x, y) for x in range(3) for y in range(2)}
    assert len(table(tmp_path / "cells.tsv")[1]) == 6
    width, height = svg_size_in_px(picture)
    assert 500 <= width <= 1500 and 200 <= height <= 1000


def test_pca_outputs_and_picture(capsys, tmp_path):
    files = {n: tmp_path / n for n in ("loadings.tsv", "variance.tsv", "pca.png")}
    status, stdout, _ = run(capsys, "pca", IRIS, "--classes", os.path.join(DATA, "iris.labels.tsv"),
                            "--loadings", files["loadings.tsv"], "--variance",
                            files["variance.tsv"], "--picture", files["pca.png"])
    header, rows = table(stdout)
    assert status == 0 and header == ["name", "PC1", "PC2", "PC3", "PC4"] and len(rows) == 150
    iris = read("iris.tsv")[0]
    _, variance = table(files["variance.tsv"])
    assert [float(r[1]) for r in variance] == pytest.approx(
        np.linalg.svd(iris - iris.mean(axis=0), compute_uv=False), rel=1e-12)
    assert len(table(files["loadings.tsv"])[1]) == 4
    assert png_size(files["pca.png"]) == (1100, 480)
    status, _, stderr = run(capsys, "pca", IRIS, "-k", 3, "--seed", 1, "--scale", "--picture",
                            tmp_path / "clusters.svg")
    assert status == 0 and close_to(svg_size_in_px(tmp_path / "clusters.svg"), (1100, 480))


def test_distance_and_weights(capsys, tmp_path):
    arrests = os.path.join(DATA, "USArrests.tsv")
    status, stdout, _ = run(capsys, "distance", arrests, "--metric", "b")
    header, rows = table(stdout)
    matrix = np.array([r[1:] for r in rows], float)
    assert status == 0 and matrix.shape == (50, 50) and np.array_equal(matrix, matrix.T)
    status, stdout, _ = run(capsys, "distance", arrests, "--pairs")
    assert status == 0 and len(table(stdout)[1]) == 50 * 49 // 2
    status, stdout, _ = run(capsys, "weights", arrests, "--cutoff", 200)
    weights = [float(r[1]) for r in table(stdout)[1]]
    assert status == 0 and len(weights) == 50 and all(0 < w <= 1 for w in weights)


def test_csv_by_extension_or_separator(capsys, tmp_path):
    arrests = os.path.join(DATA, "USArrests.tsv")
    comma = tmp_path / "arrests.csv"
    with open(arrests) as source, open(comma, "w", newline="") as target:
        csv.writer(target).writerows(csv.reader(source, delimiter="\t"))
    other = tmp_path / "arrests.txt"
    shutil.copy(comma, other)
    expected = run(capsys, "kmeans", arrests, "-k", 3, "--seed", 2)[1]
    assert run(capsys, "kmeans", comma, "-k", 3, "--seed", 2)[1] == expected
    assert run(capsys, "kmeans", other, "-k", 3, "--seed", 2, "--sep", "comma")[1] == expected


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return path


@pytest.mark.parametrize("text, argv, expected", [
    ("name\ta\tb\nx\t1\t2\ny\t3\tabc\n", ["kmeans", "-k", 1],
     ["line 3, column 3 ('b')", "'abc' is not a number"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\n", ["tree"], ["line 3", "2 cells where the header has 3"]),
    ("", ["pca"], ["the file is empty"]),
    ("name\ta\tb\n", ["pca"], ["no data rows"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["tree", "--metric", "z"], ["--metric z", "unknown metric"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["tree", "--method", "z"], ["--method z"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["kmedoids", "-k", 3], ["--clusters 3", "only 2 items"]),
    ("name\ta\tb\nx\t1\t\ny\t3\t4\n", ["pca"], ["row 'x', column 'b' is missing"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["tree", "--picture", "out.jpg"], ["--picture", ".png"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["kmeans"], ["-k/--clusters"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["som", "--grid", "0", "2"], ["--grid", "at least 1"]),
])
def test_bad_input_is_one_line_and_status_2(capsys, tmp_path, text, argv, expected):
    path = write(tmp_path, "bad.tsv", text)
    command, *options = argv
    status, stdout, stderr = run(capsys, command, path, *options)
    assert status == 2 and stdout == ""
    assert len(stderr.splitlines()) == 1, stderr
    for piece in expected:
        assert piece in stderr
    if "line" in expected[0] or "the file" in expected[0] or "row" in expected[0]:
        assert str(path) in stderr


def test_a_missing_file_is_named(capsys, tmp_path):
    status, _, stderr = run(capsys, "pca", tmp_path / "none.tsv")
    assert status == 2 and "none.tsv: cannot read" in stderr and len(stderr.splitlines()) == 1


def test_nothing_is_half_written(capsys, tmp_path):
    out = write(tmp_path, "labels.tsv", "old contents\n")
    status, _, _ = run(capsys, "kmeans", IRIS, "-k", 151, "--out", out)
    assert status == 2 and out.read_text() == "old contents\n"
    status, _, _ = run(capsys, "kmeans", IRIS, "-k", 2, "--seed", 1, "--out", out)
    assert status == 0 and out.read_text().startswith("name\tcluster\n")
    assert sorted(os.listdir(tmp_path)) == ["labels.tsv"]


def _module(*argv, **kwargs):
    return subprocess.run([sys.executable, "-m", "lacuna", *map(str, argv)],
                          capture_output=True, text=True, **kwargs)


def test_python_dash_m_exit_status_and_a_closed_pipe(tmp_path):
    bad = write(tmp_path, "bad.tsv", "name\ta\nx\tone\n")
    done = _module("kmeans", bad, "-k", 1)
    assert done.returncode == 2 and len(done.stderr.splitlines()) == 1
    assert "Traceback" not in done.stderr
    piped = subprocess.run(f"'{sys.executable}' -m lacuna distance '{IRIS}' | head -n 1",
                           shell=True, capture_output=True, text=True)
    assert piped.stdout.startswith("name\t1\t2\t") and piped.stderr == ""


def test_a_long_call_shows_its_elapsed_time_on_a_terminal(tmp_path):
    import pty
    import select
    leader, follower = pty.openpty()
    try:
        done = subprocess.run(
            [sys.executable, "-m", "lacuna", "som", os.path.join(DATA, "wine.tsv"), "--grid",
             "8", "8", "--iterations", "4000000", "--seed", "1", "--out",
             str(tmp_path / "cells.tsv")],
            stderr=follower, stdout=subprocess.DEVNULL, timeout=120)
        os.close(follower)
        shown = b""
        while select.select([leader], [], [], 0.1)[0]:
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(leader)
    assert done.returncode == 0
    text = shown.decode()
    assert "\rlacuna som: 1 s" in text and "lacuna som: done in" in text


@needs("CLibLinkagetree", "CLibOptimalleaforder")
def test_tree_methods_by_name_and_the_optimal_order(capsys, tmp_path):
    from scipy.cluster import hierarchy
    from scipy.spatial.distance import pdist, squareform
    values, _, _ = read("iris.tsv")
    plain, ordered = tmp_path / "plain.tsv", tmp_path / "ordered.tsv"
    for out, extra in ((plain, []), (ordered, ["--optimal-order"])):
        status, stdout, _ = run(capsys, "tree", IRIS, "--method", "ward", "--out", out, *extra)
        assert status == 0 and stdout == ""
    _, rows = table(plain)
    _, ordered_rows = table(ordered)
    # the same joins, some with their children swapped
    assert [{r[1], r[2]} for r in rows] == [{r[1], r[2]} for r in ordered_rows]

    def leaf_cost(rows):
        z = np.array([[float(r[1]), float(r[2]), float(r[3]), float(r[5])] for r in rows])
        square = squareform(pdist(values) ** 2 / values.shape[1])  # the mean of squares
        order = hierarchy.leaves_list(z)
        return float(sum(square[a, b] for a, b in zip(order[:-1], order[1:])))

    assert leaf_cost(ordered_rows) < leaf_cost(rows)
    status, _, stderr = run(capsys, "tree", IRIS, "--method", "wards")
    assert status != 0 and "--method wards" in stderr and "'w' (ward)" in stderr
