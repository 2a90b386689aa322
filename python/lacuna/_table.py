"""Reading and writing the command line's tables (TSV or CSV).

A table has a header row of feature names and a first column of item
names; an empty, NA or NaN cell is a missing value.  Every problem is an
InputError whose message names the file, the line and the column.
"""
import csv
import io
import math
import os

import numpy as np

MISSING = {"", "na", "nan"}


class InputError(Exception):
    """Bad input: reported as one line and exit status 2."""


def separator_for(path, sep=None):
    """The cell separator: `sep` if given, else by the file's extension."""
    if sep is not None:
        names = {"tab": "\t", "\\t": "\t", "comma": ",", "semicolon": ";", "space": " "}
        sep = names.get(sep, sep)
        if len(sep) != 1:
            raise InputError(f"--sep {sep!r}: give one character, 'tab' or 'comma'")
        return sep
    return "," if str(path).lower().endswith(".csv") else "\t"


class Table:
    """Item names, feature names and the values (NaN where missing)."""

    def __init__(self, path, item_names, feature_names, values, item_header):
        self.path = path
        self.item_names = item_names
        self.feature_names = feature_names
        self.values = values
        self.item_header = item_header


def _number(cell):
    text = cell.strip()
    if text.lower() in MISSING:
        return math.nan
    if "_" in text:
        raise ValueError
    return float(text)


def read_table(path, sep=None):
    """Read a TSV or CSV data table; InputError on anything malformed."""
    delimiter = separator_for(path, sep)
    try:
        with open(path, "rb") as handle:
            raw = handle.read()
    except OSError as exc:
        raise InputError(f"{path}: cannot read: {exc.strerror or exc}") from None
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError as exc:
        line = raw[: exc.start].count(b"\n") + 1
        raise InputError(f"{path}: line {line}: not UTF-8 text") from None
    if not text.strip():
        raise InputError(f"{path}: the file is empty")
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True)
    header = None
    names, rows = [], []
    try:
        for cells in reader:
            line = reader.line_num
            if not cells or (len(cells) == 1 and not cells[0].strip()):
                continue  # a blank line
            if header is None:
                header = [cell.strip() for cell in cells]
                if len(header) < 2:
                    raise InputError(
                        f"{path}: line {line}: the header has {len(header)} cell; it needs the "
                        f"item-name column and at least one feature"
                        + ("" if delimiter != "\t" or "," not in cells[0]
                           else " (a CSV file? give --sep comma)"))
                continue
            if len(cells) != len(header):
                raise InputError(
                    f"{path}: line {line} ({cells[0].strip()!r}): {len(cells)} cells where the "
                    f"header has {len(header)}")
            values = []
            for column, cell in enumerate(cells[1:], start=2):
                try:
                    values.append(_number(cell))
                except ValueError:
                    raise InputError(
                        f"{path}: line {line}, column {column} ({header[column - 1]!r}): "
                        f"{cell.strip()!r} is not a number") from None
            names.append(cells[0].strip())
            rows.append(values)
    except csv.Error as exc:
        raise InputError(f"{path}: line {reader.line_num}: {exc}") from None
    if not rows:
        raise InputError(f"{path}: no data rows below the header")
    return Table(path, names, header[1:], np.array(rows, dtype=np.float64), header[0])


def read_labels(path, item_names, sep=None):
    """A two-column table (item name, label) for the items, in their order."""
    delimiter = separator_for(path, sep)
    try:
        with open(path, newline="", encoding="utf-8-sig") as handle:
            lines = [cells for cells in csv.reader(handle, delimiter=delimiter) if cells]
    except (OSError, UnicodeDecodeError, csv.Error) as exc:
        raise InputError(f"{path}: cannot read: {getattr(exc, 'strerror', None) or exc}") from None
    if len(lines) < 2:
        raise InputError(f"{path}: no labels below the header")
    labels = {}
    for number, cells in enumerate(lines[1:], start=2):
        if len(cells) < 2:
            raise InputError(f"{path}: line {number}: expected an item name and a label")
        labels[cells[0].strip()] = cells[1].strip()
    missing = [name for name in item_names if name not in labels]
    if missing:
        raise InputError(f"{path}: no label for item {missing[0]!r}"
                         + (f" and {len(missing) - 1} more" if len(missing) > 1 else ""))
    return [labels[name] for name in item_names]


def number_text(value):
    """A value as text that reads back to the same double; empty if NaN."""
    value = float(value)
    if math.isnan(value):
        return ""
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return repr(value)


def cell_text(name):
    """A name as one cell: separators and line breaks become spaces."""
    return " ".join(str(name).replace("\t", " ").splitlines())


def tsv(header, rows):
    """Tab-separated text of a header and rows of cells."""
    lines = ["\t".join(cell_text(cell) for cell in header)]
    lines += ["\t".join(cell if isinstance(cell, str) and cell == "" else
                        (number_text(cell) if isinstance(cell, (float, np.floating))
                         else cell_text(cell)) for cell in row) for row in rows]
    return "\n".join(lines) + "\n"


def default_name(path):
    return os.path.basename(str(path))
