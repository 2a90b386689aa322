"""Shared fixtures: the bundled data sets and small matrices with gaps."""
import os

import numpy as np
import pytest

import lacuna
from lacuna import _library

DATA = os.environ.get("LACUNA_DATA") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def needs(*exports):
    """Skip unless the loaded library has every one of `exports`."""
    missing = [name for name in exports if not _library.has(name)]
    return pytest.mark.skipif(bool(missing), reason=f"library lacks {', '.join(missing)}")


def read(name):
    """A bundled table as (values with NaN, row names, column names)."""
    from lacuna._table import read_table
    table = read_table(os.path.join(DATA, name))
    return table.values, table.item_names, table.feature_names


@pytest.fixture(scope="session")
def iris():
    return read("iris.tsv")[0]


@pytest.fixture(scope="session")
def votes():
    return read("votes_repub.tsv")


@pytest.fixture
def gappy():
    """12 x 5 values with a NaN in a third of the rows and a negative value."""
    rng = np.random.default_rng(7)
    x = rng.normal(size=(12, 5)) * 3 + 1
    x[1, 2] = x[4, 0] = x[4, 4] = x[9, 1] = np.nan
    return x


@pytest.fixture(scope="session")
def data_dir():
    return DATA


__all__ = ["lacuna", "needs", "read", "DATA"]
