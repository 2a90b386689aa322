"""Where the library comes from, and what happens when it is not found."""
import os
import subprocess
import sys

import lacuna
from conftest import needs


def test_library_is_the_copy_staged_beside_the_package():
    if os.environ.get("LACUNA_LIBRARY"):
        assert lacuna.LIBRARY_PATH == os.environ["LACUNA_LIBRARY"]
    else:
        here = os.path.dirname(lacuna.__file__)
        assert lacuna.LIBRARY_PATH == os.path.join(here, "liblacuna.so.1")


@needs("CLibVersion")
def test_version_of_the_loaded_library():
    assert lacuna.library_version() == (1, 2, 0)


def _run(code, **env):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ, **env))


def test_missing_library_is_an_import_error_saying_where_it_looked():
    done = _run("import lacuna", LACUNA_LIBRARY="/nonexistent/liblacuna.so.1")
    assert done.returncode == 1
    last = done.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError")
    assert "/nonexistent/liblacuna.so.1" in last and "LACUNA_LIBRARY" in last


def test_command_line_without_library_says_so_in_one_line():
    done = subprocess.run([sys.executable, "-m", "lacuna", "pca", "x.tsv"], capture_output=True,
                          text=True, env=dict(os.environ, LACUNA_LIBRARY="/nonexistent/lib.so"))
    assert done.returncode == 1
    assert len(done.stderr.strip().splitlines()) == 1
    assert "/nonexistent/lib.so" in done.stderr
