"""The hand-checked claims of hand_checked.csv: inputs and the figures
worked out by hand, in the kvpay tool's column names.

Each row is one claim: `id`, the tool's input columns (as in
examples/claims.csv), then
  example   "Y" when the claim is one of examples/claims.csv, which holds
            these claims in this order
  expected  the figures worked out by hand, as `column=value` pairs in the
            tool's output column names (`return_code` included), separated
            by blanks, each value as the tool writes it
  worked    how the figures were worked out

`inputs` is {column: text} of the row up to `example`, `id` first.
"""

import csv
import os
from collections import namedtuple

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hand_checked.csv")
META = ("example", "expected", "worked")

Case = namedtuple("Case", "id inputs example expected worked")


def expected_figures(text):
    """{column: value} of an `expected` cell."""
    pairs = {}
    for item in text.split():
        column, sep, value = item.partition("=")
        if not sep or not column or column in pairs:
            raise ValueError(f"expected: {item!r} is not one column=value of its own")
        pairs[column] = value
    return pairs


def cases(path=PATH):
    """Every case of the file, in order; inputs keep the column order."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    out = []
    for row in rows:
        inputs = {k: v for k, v in row.items() if k not in META}
        out.append(Case(row["id"], inputs, row["example"] == "Y",
                        expected_figures(row["expected"]), row["worked"]))
    return out


def differences(case, reported):
    """What differs between the case's figures and `reported` (column ->
    value as the tool writes it), one line each."""
    return [f"{case.id}: {column} is {reported.get(column)!r}, worked out {value!r}"
            for column, value in case.expected.items() if reported.get(column) != value]
