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


# First header cells that say the first column holds the item names (an
# empty cell is what R's write.csv and pandas' to_csv write there).
NAME_HEADERS = {"", "name", "names", "id", "ids", "item", "items", "row", "rows",
                "rowname", "rownames", "row.names", "row_names", "row name", "row names",
                "label", "labels", "unnamed: 0", "cluster", "centroid"}

STDIN = "-"


def _number(cell):
    text = cell.strip()
    if text.lower() in MISSING:
        return math.nan
    if "_" in text:
        raise ValueError
    return float(text)


def _is_number(cell):
    try:
        _number(cell)
    except ValueError:
        return False
    return True


def _read_bytes(path):
    if path == STDIN:
        import sys
        stream = sys.stdin
        if stream is None:
            raise InputError("stdin is closed; give the table's file name")
        try:
            return getattr(stream, "buffer", stream).read()
        except OSError as exc:
            raise InputError(f"stdin: cannot read: {exc.strerror or exc}") from None
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except OSError as exc:
        raise InputError(f"{path}: cannot read: {exc.strerror or exc}") from None


def read_table(path, sep=None, row_names=None):
    """Read a TSV or CSV data table ('-' reads stdin); InputError on
    anything malformed.

    row_names: True when the first column names the items, False when every
    column is data (the items are then named 1, 2, ...), None to go by the
    header: the first column names the items when its header cell is empty
    or a word such as 'name' or 'id' (NAME_HEADERS), when the header has one
    cell fewer than the rows (R's write.table), or when it holds text.  A
    first column of numbers under another header is refused: it could be
    either, and a guess would silently lose a feature or invent names.
    """
    shown = "stdin" if path == STDIN else path
    delimiter = separator_for("" if path == STDIN else path, sep)
    raw = _read_bytes(path)
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError as exc:
        line = raw[: exc.start].count(b"\n") + 1
        raise InputError(f"{shown}: line {line}: not UTF-8 text") from None
    if not text.strip():
        raise InputError(f"{shown}: the file is empty")
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True)
    header, header_line = None, 0
    lines, rows = [], []
    try:
        for cells in reader:
            if not cells or (len(cells) == 1 and not cells[0].strip()):
                continue  # a blank line
            if header is None:
                header, header_line = [cell.strip() for cell in cells], reader.line_num
                continue
            lines.append(reader.line_num)
            rows.append(cells)
    except csv.Error as exc:
        raise InputError(f"{shown}: line {reader.line_num}: {exc}") from None
    if not rows:
        raise InputError(f"{shown}: no data rows below the header")
    if row_names is not False and all(len(cells) == len(header) + 1 for cells in rows):
        header = [""] + header  # R's write.table: no header cell above the names
        row_names = True
    least = 1 if row_names is False else 2
    if len(header) < least:
        raise InputError(
            f"{shown}: line {header_line}: the header has {len(header)} cell; it needs the "
            f"item-name column and at least one feature"
            + ("" if delimiter != "\t" or "," not in header[0] else " (a CSV file? give --sep comma)"))
    for line, cells in zip(lines, rows):
        if len(cells) != len(header):
            raise InputError(
                f"{shown}: line {line} ({cells[0].strip()!r}): {len(cells)} cells where the "
                f"header has {len(header)}")
    if row_names is None:
        row_names = (header[0].lower() in NAME_HEADERS
                     or not all(_is_number(cells[0]) for cells in rows))
        if not row_names:
            raise InputError(
                f"{shown}: the first column ({header[0]!r}) holds only numbers: give "
                f"--row-names if it names the items, --no-row-names if every column is "
                f"data, or head it 'name'")
    first = 1 if row_names else 0
    values = np.empty((len(rows), len(header) - first))
    for r, (line, cells) in enumerate(zip(lines, rows)):
        for column in range(first, len(cells)):
            cell = cells[column]
            try:
                value = _number(cell)
            except ValueError:
                raise InputError(
                    f"{shown}: line {line}, column {column + 1} ({header[column]!r}): "
                    f"{cell.strip()!r} is not a number") from None
            if math.isinf(value):
                raise InputError(
                    f"{shown}: line {line}, column {column + 1} ({header[column]!r}): "
                    f"{cell.strip()!r} is not a finite number (an empty cell, NA or NaN "
                    f"marks a missing value)")
            values[r, column - first] = value
    names = ([cells[0].strip() for cells in rows] if row_names
             else [str(r + 1) for r in range(len(rows))])
    table = Table(shown, names, header[first:], values, header[0] if row_names else "name")
    table.lines = lines
    return table


def empty_rows_and_columns(table, log2=False):
    """Indices of the rows and of the columns with no present value (with
    log2, values <= 0 count as missing, as the logarithm makes them)."""
    present = ~np.isnan(table.values)
    if log2:
        with np.errstate(invalid="ignore"):
            present &= table.values > 0
    return np.flatnonzero(~present.any(axis=1)), np.flatnonzero(~present.any(axis=0))


def drop_empty(table, drop, log2=False):
    """Refuse a row or column with no present value, or with `drop` leave
    them out; returns the table and a list of what was left out."""
    rows, columns = empty_rows_and_columns(table, log2)
    if not rows.size and not columns.size:
        return table, []
    after = " after --log2" if log2 else ""
    if not drop:
        if rows.size:
            r = int(rows[0])
            where = (f"row {table.item_names[r]!r} (line {table.lines[r]})"
                     if hasattr(table, "lines") else f"row {table.item_names[r]!r}")
            count = rows.size
        else:
            c = int(columns[0])
            where, count = f"column {table.feature_names[c]!r}", columns.size
        more = f" (and {count - 1} more)" if count > 1 else ""
        raise InputError(f"{table.path}: {where} has no value{after}{more}; remove it or "
                         f"give --drop-empty to leave out such rows and columns")
    if rows.size == len(table.item_names) or columns.size == len(table.feature_names):
        raise InputError(f"{table.path}: no values{after}")
    keep_rows = np.setdiff1d(np.arange(len(table.item_names)), rows)
    keep_columns = np.setdiff1d(np.arange(len(table.feature_names)), columns)
    report = []
    for indices, names, what in ((rows, table.item_names, "row"),
                                 (columns, table.feature_names, "column")):
        if indices.size:
            report.append(f"{what}{'s' if indices.size > 1 else ''} "
                          + ", ".join(repr(names[i]) for i in indices))
    out = Table(table.path, [table.item_names[i] for i in keep_rows],
                [table.feature_names[i] for i in keep_columns],
                table.values[np.ix_(keep_rows, keep_columns)], table.item_header)
    if hasattr(table, "lines"):
        out.lines = [table.lines[i] for i in keep_rows]
    return out, report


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
