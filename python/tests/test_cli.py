"""The command line end to end on the bundled data."""
import csv
import os
import shutil
import stat
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import numpy as np
import pytest

import newick
from conftest import DATA, needs, read
import lacuna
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


@pytest.mark.parametrize("command", [["kmeans"], ["kmedians"], ["kmedoids", "--init", "random"]])
def test_partitions_repeat_with_a_seed(capsys, tmp_path, command):
    first = run(capsys, *command, IRIS, "-k", 3, "--seed", 4, "--passes", 3)
    second = run(capsys, *command, IRIS, "-k", 3, "--seed", 4, "--passes", 3)
    assert first[0] == 0 and first[1] == second[1]
    header, rows = table(first[1])
    assert len(rows) == 150 and {int(r[1]) for r in rows} == {0, 1, 2}
    assert "found by" in first[2]


@needs("CLibPam")
def test_kmedoids_starts_from_build_unless_asked_for_random_starts(capsys):
    values = read("iris.tsv")[0]
    status, stdout, stderr = run(capsys, "kmedoids", IRIS, "-k", 4)
    assert status == 0 and "from PAM's build" in stderr
    _, rows = table(stdout)
    expected = __import__("lacuna").kmedoids(values, 4)
    assert [int(r[1]) for r in rows] == expected.labels.tolist()
    status, _, stderr = run(capsys, "kmedoids", IRIS, "-k", 4, "--init", "random",
                            "--passes", 5, "--seed", 2)
    assert status == 0 and "of 5 random starts" in stderr
    assert run(capsys, "kmedoids", IRIS, "-k", 4, "--init", "bogus")[0] != 0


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


def test_pca_fills_missing_values_when_asked(capsys, tmp_path):
    completed = tmp_path / "completed.tsv"
    status, stdout, stderr = run(capsys, "pca", VOTES, "--missing", "iterative", "-n", 3,
                                 "--completed", completed)
    header, rows = table(stdout)
    assert status == 0 and header == ["name", "PC1", "PC2", "PC3"] and len(rows) == 50
    assert "missing values filled in" in stderr
    values, states, elections = read("votes_repub.tsv")
    header, rows = table(completed)
    filled = np.array([r[1:] for r in rows], float)
    assert header[1:] == elections and [r[0] for r in rows] == states
    assert np.isfinite(filled).all()
    present = ~np.isnan(values)
    assert np.array_equal(filled[present], values[present])
    expected = lacuna.pca(values, n_components=3, missing="iterative")
    assert np.array([r[1:] for r in table(stdout)[1]], float) == pytest.approx(
        expected.scores, rel=1e-12)
    status, _, stderr = run(capsys, "pca", VOTES, "--completed", completed)
    assert status == 2 and "--missing iterative" in stderr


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
    ("name\ta\tb\nx\t1\tinf\ny\t3\t4\n", ["tree"],
     ["line 2, column 3 ('b')", "'inf' is not a finite number"]),
    ("name\ta\tb\nx\t1\t2\ny\t1e999\t4\n", ["tree"], ["line 3, column 2 ('a')", "'1e999'"]),
    ("name,a,b\nx,1,2\ny,-Infinity,4\n", ["tree", "--sep", "comma"], ["line 3, column 2", "finite"]),
    ("name\ta\tb\nx\t1\t2\ny\tNA\t\nz\t3\t4\n", ["tree"],
     ["row 'y' (line 3) has no value", "--drop-empty"]),
    ("name\ta\tb\nx\t1\t\ny\t2\tNaN\nz\t3\t\n", ["kmeans", "-k", 2],
     ["column 'b' has no value", "--drop-empty"]),
    ("name\ta\tb\nx\t1\t-2\ny\t-1\t0\nz\t3\t4\n", ["tree", "--log2"],
     ["row 'y' (line 3) has no value after --log2"]),
    ("name\ta\tb\nx\t\t\ny\t\t\n", ["tree", "--drop-empty"], ["no values"]),
    ("x1\tx2\n1\t2\n3\t4\n", ["tree"],
     ["first column ('x1') holds only numbers", "--row-names", "--no-row-names"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["som", "--tau", "-1"], ["--tau", "more than 0"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["som", "--tau", "nan"], ["--tau", "not a finite"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["som", "--tau", "inf"], ["--tau", "not a finite"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["kmeans", "-k", 1, "--passes", 2**31],
     ["--passes", "more than the library takes"]),
    ("name\ta\tb\nx\t1\t2\ny\t3\t4\n", ["weights", "--cutoff", "inf"],
     ["--cutoff", "not a finite"]),
])
def test_bad_input_is_one_line_and_status_2(capsys, tmp_path, text, argv, expected):
    path = write(tmp_path, "bad.tsv", text)
    command, *options = argv
    status, stdout, stderr = run(capsys, command, path, *options)
    assert status == 2 and stdout == ""
    assert len(stderr.splitlines()) == 1, stderr
    for piece in expected:
        assert piece in stderr
    if any(word in expected[0] for word in ("line", "the file", "row", "column")):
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


def test_empty_rows_and_columns_are_left_out_when_asked(capsys, tmp_path):
    path = write(tmp_path, "gaps.tsv", "name\ta\tb\tc\nx\t1\t\t2\ny\t\t\t\nz\t3\t\t4\nw\t5\t\t1\n")
    status, stdout, stderr = run(capsys, "tree", path, "--drop-empty")
    assert status == 0
    assert "left out, having no value: row 'y' and column 'b'\n" in stderr
    header, rows = table(stdout)
    assert {r[6] for r in rows} | {r[7] for r in rows} == {"", "x", "z", "w"}
    same = write(tmp_path, "same.tsv", "name\ta\tc\nx\t1\t2\nz\t3\t4\nw\t5\t1\n")
    assert run(capsys, "tree", same)[1] == stdout


@pytest.mark.parametrize("text, options, names, features", [
    ("name\tp\tq\n1\t5\t6\n2\t7\t8\n", [], ["1", "2"], ["p", "q"]),
    ("\tp\tq\n1\t5\t6\n2\t7\t8\n", [], ["1", "2"], ["p", "q"]),
    ("p\tq\n1\t5\t6\n2\t7\t8\n", [], ["1", "2"], ["p", "q"]),            # R's write.table
    ("key\tp\tq\nA\t5\t6\nB\t7\t8\n", [], ["A", "B"], ["p", "q"]),
    ("o\tp\tq\n1\t5\t6\n2\t7\t8\n", ["--row-names"], ["1", "2"], ["p", "q"]),
    ("o\tp\tq\n1\t5\t6\n2\t7\t8\n", ["--no-row-names"], ["1", "2"], ["o", "p", "q"]),
    ("o\n1\n2\n", ["--no-row-names"], ["1", "2"], ["o"]),
])
def test_the_header_or_an_option_says_where_the_names_are(capsys, tmp_path, text, options,
                                                          names, features):
    path = write(tmp_path, "t.tsv", text)
    status, stdout, stderr = run(capsys, "kmeans", path, "-k", 1, "--centroids",
                                 tmp_path / "c.tsv", *options)
    assert status == 0, stderr
    assert [r[0] for r in table(stdout)[1]] == names
    assert table(tmp_path / "c.tsv")[0][1:] == features


def test_stdin_and_version():
    with open(IRIS) as source:
        from_stdin = _module("kmeans", "-", "-k", 3, "--seed", 5, stdin=source)
    from_file = _module("kmeans", IRIS, "-k", 3, "--seed", 5)
    assert from_stdin.returncode == 0 and from_stdin.stdout == from_file.stdout
    version = _module("--version")
    import lacuna
    assert version.returncode == 0 and version.stdout.startswith(
        f"lacuna {lacuna.__version__} (library liblacuna "
        + ".".join(map(str, lacuna.library_version())))


def _files_in(folder):
    return sorted(os.listdir(folder))


def test_outputs_are_checked_before_anything_is_written(tmp_path):
    os.mkdir(tmp_path / "folder")
    os.symlink("a.tsv", tmp_path / "link.tsv")
    cases = [
        (["--out", "a.tsv", "--centroids", "a.tsv"], "--centroids a.tsv: the same file as --out a.tsv"),
        (["--out", "a.tsv", "--centroids", "./folder/../a.tsv"], "--centroids ./folder/../a.tsv"),
        (["--out", "link.tsv", "--centroids", "a.tsv"], "--centroids a.tsv: the same file as --out link.tsv"),
        (["--out", "-", "--centroids", "-"], "--centroids -: stdout takes --out -"),
        (["--centroids", "/dev/stdout"], "--centroids /dev/stdout: stdout takes the main table"),
        (["--out", "folder"], "--out folder: is a folder"),
        (["--out", "none/a.tsv"], "--out none/a.tsv: no folder none"),
    ]
    if os.geteuid() != 0:  # root may write anywhere
        os.mkdir(tmp_path / "locked", 0o555)
        os.symlink("/proc/version", tmp_path / "read-only.tsv")
        cases += [(["--out", "locked/a.tsv"], "--out locked/a.tsv: cannot create files in"),
                  (["--out", "read-only.tsv"], "--out read-only.tsv: the file is read-only")]
    before = _files_in(tmp_path)
    for options, message in cases:
        done = _module("kmeans", IRIS, "-k", 2, "--seed", 1, *options, cwd=tmp_path)
        assert done.returncode == 2 and done.stdout == "", options
        assert len(done.stderr.splitlines()) == 1 and message in done.stderr, done.stderr
        assert _files_in(tmp_path) == before


def test_non_regular_targets_are_written_through(tmp_path):
    import threading
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(open(fifo).read()))
    reader.start()
    done = _module("kmeans", IRIS, "-k", 2, "--seed", 1, "--out", fifo)
    reader.join(timeout=60)
    expected = _module("kmeans", IRIS, "-k", 2, "--seed", 1).stdout
    assert done.returncode == 0 and received == [expected]
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    # Through a descriptor: a regular file behind /dev/stdout is appended to.
    with open(tmp_path / "captured", "w") as sink:
        sink.write("before\n")
        sink.flush()
        done = subprocess.run([sys.executable, "-m", "lacuna", "kmeans", IRIS, "-k", "2",
                               "--seed", "1", "--out", "/dev/stdout"], stdout=sink)
    assert done.returncode == 0
    assert (tmp_path / "captured").read_text() == "before\n" + expected
    assert _files_in(tmp_path) == ["captured", "fifo"]


def test_a_regular_file_is_replaced_keeping_its_mode_through_its_link(tmp_path):
    real, link = tmp_path / "real.tsv", tmp_path / "link.tsv"
    real.write_text("old\n")
    os.chmod(real, 0o600)
    os.symlink("real.tsv", link)
    done = _module("kmeans", IRIS, "-k", 2, "--seed", 1, "--out", link)
    assert done.returncode == 0 and os.path.islink(link)
    assert real.read_text() == _module("kmeans", IRIS, "-k", 2, "--seed", 1).stdout
    assert stat.S_IMODE(os.stat(real).st_mode) == 0o600
    assert _files_in(tmp_path) == ["link.tsv", "real.tsv"]


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full")
def test_a_failing_output_leaves_the_others_as_they_were(tmp_path):
    kept = write(tmp_path, "c.tsv", "old\n")
    done = _module("kmeans", IRIS, "-k", 2, "--seed", 1, "--centroids", kept, "--out",
                   "/dev/full")
    assert done.returncode == 1 and len(done.stderr.splitlines()) == 1
    assert "--out /dev/full: cannot write: No space left on device" in done.stderr
    assert "partial" not in done.stderr and os.path.exists("/dev/full")
    assert stat.S_ISCHR(os.stat("/dev/full").st_mode)
    assert kept.read_text() == "old\n" and _files_in(tmp_path) == ["c.tsv"]


def test_a_terminated_write_leaves_no_temporary_file(tmp_path):
    import signal
    import time
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)  # no reader: the command waits in its write
    process = subprocess.Popen([sys.executable, "-m", "lacuna", "kmeans", IRIS, "-k", "2",
                                "--out", str(fifo), "--centroids", str(tmp_path / "c.tsv")],
                               stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60
    while not any(n.endswith(".lacuna-partial") for n in _files_in(tmp_path)):
        assert time.monotonic() < deadline and process.poll() is None
        time.sleep(0.05)
    process.send_signal(signal.SIGTERM)
    assert process.wait(timeout=60) == -signal.SIGTERM
    assert _files_in(tmp_path) == ["fifo"]


def test_a_closed_stdout_is_one_line():
    done = subprocess.run(f"'{sys.executable}' -m lacuna kmeans '{IRIS}' -k 2 >&-",
                          shell=True, capture_output=False, stderr=subprocess.PIPE, text=True)
    assert done.returncode == 2 and done.stderr == \
        "lacuna kmeans: stdout is closed; give --out FILE\n"
def test_saved_centroids_assign_new_rows_and_start_a_pass(capsys, tmp_path):
    centroids, labels = tmp_path / "centroids.tsv", tmp_path / "labels.tsv"
    status, _, _ = run(capsys, "kmeans", IRIS, "-k", 3, "--seed", 2, "--centroids", centroids,
                       "--out", labels)
    assert status == 0
    status, stdout, stderr = run(capsys, "assign", IRIS, "--centroids", centroids)
    assert status == 0 and "150 items assigned to 3 centroids" in stderr
    header, rows = table(stdout)
    assert header == ["name", "cluster", "distance"]
    # Complete data: the partition of a finished pass is its centroids'.
    assert [r[1] for r in rows] == [r[1] for r in table(labels)[1]]
    assert all(float(r[2]) >= 0 for r in rows)
    status, stdout, stderr = run(capsys, "kmeans", IRIS, "-k", 3, "--init", centroids)
    assert status == 0 and "found by 1 of" in stderr
    assert [r[1] for r in table(stdout)[1]] == [r[1] for r in table(labels)[1]]
    for argv, message in ((("kmeans", IRIS, "-k", 4, "--init", centroids), "3 centroids for"),
                          (("kmeans", IRIS, "-k", 3, "--init", "forgy"), "neither k-means++"),
                          (("assign", IRIS, "--centroids", VOTES), "no centroid column")):
        status, _, stderr = run(capsys, *argv)
        assert status == 2 and message in stderr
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
