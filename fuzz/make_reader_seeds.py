#!/usr/bin/env python3
"""Writes the seed corpora of the claim-reader fuzz targets from a CSV file
of example claims: the whole file and each row alone, in CSV and in JSON
Lines, with LF and CRLF line ends, with and without a byte order mark; and
those of the twins target (fuzz/twins_check.h): each value alone, each row
under its header with every delimiter, each row as a JSON line, and stays
of the day counts around the days priced one by one.

Usage: make_reader_seeds.py CLAIMS.csv CORPUS_FOLDER   (writes csv_reader/,
jsonl_reader/ and twins/ below CORPUS_FOLDER)
"""

import csv
import io
import json
import os
import re
import sys


def csv_text(header, rows, end="\n", quote_all=False):
    out = io.StringIO()
    w = csv.writer(out, lineterminator=end, quoting=csv.QUOTE_ALL if quote_all else csv.QUOTE_MINIMAL)
    w.writerow(header)
    w.writerows(rows)
    return out.getvalue().encode()


# Columns of digit fields, which JSON Lines may give as numbers.
NUMBERS = {"age", "day_count", "treatment_count", "charges", "facility_rate", "region_factor",
           "facility_ratio", "cost_ratio", "area_index"}
JSON_NUMBER = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?")


def json_value(column, text):
    """The value as JSON text: codes as a list, digit fields as numbers
    written exactly as in the CSV where JSON allows it, else strings."""
    if column in ("codes", "second_codes"):
        return json.dumps([c for c in text.split(";") if c])
    if column in NUMBERS and JSON_NUMBER.fullmatch(text):
        return text
    return json.dumps(text)


def jsonl_text(header, rows, end="\n"):
    lines = ["{" + ", ".join(f"{json.dumps(c)}: {json_value(c, v)}" for c, v in zip(header, row) if v != "") + "}"
             for row in rows]
    return (end.join(lines) + end).encode()


# The twins target's first byte: the pair (its value modulo 4) and, for a
# CSV row, the delimiter (its value divided by 4, of TWIN_DELIMITERS).
TWIN_FIELD, TWIN_CSV, TWIN_JSONL, TWIN_STAY = range(4)
TWIN_DELIMITERS = ",;\t|"


def twin_seeds(header, rows):
    seeds = {}
    values = sorted({v for row in rows for v in row if v != ""})
    for i, value in enumerate(values, 1):
        seeds[f"value{i:03}"] = bytes([TWIN_FIELD]) + value.encode()
    for i, row in enumerate(rows, 1):
        for d, delimiter in enumerate(TWIN_DELIMITERS):
            out = io.StringIO()
            csv.writer(out, delimiter=delimiter, lineterminator="\n").writerows([header, row])
            seeds[f"row{i:02}_delimiter{d}.csv"] = bytes([TWIN_CSV + 4 * d]) + out.getvalue().rstrip("\n").encode()
        seeds[f"row{i:02}.jsonl"] = bytes([TWIN_JSONL]) + jsonl_text(header, [row]).rstrip(b"\n")
    for amount in (0, 1, 49, 50, 12345, 999999999):
        for days in (0, 1, 2, 21, 22, 99999):
            for first in (119, 131):
                seeds[f"stay_{amount}_{days}_{first}"] = (bytes([TWIN_STAY]) + amount.to_bytes(4, "little")
                                                          + days.to_bytes(3, "little") + bytes([first]))
    return seeds


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], newline="") as f:
        table = list(csv.reader(f))
    header, rows = table[0], table[1:]
    seeds = {"csv_reader": {}, "jsonl_reader": {}, "twins": twin_seeds(header, rows)}
    seeds["csv_reader"]["claims.csv"] = csv_text(header, rows)
    seeds["csv_reader"]["claims_crlf.csv"] = csv_text(header, rows, end="\r\n")
    seeds["csv_reader"]["claims_bom_quoted.csv"] = b"\xef\xbb\xbf" + csv_text(header, rows, quote_all=True)
    seeds["jsonl_reader"]["claims.jsonl"] = jsonl_text(header, rows)
    seeds["jsonl_reader"]["claims_crlf_bom.jsonl"] = b"\xef\xbb\xbf" + jsonl_text(header, rows, end="\r\n")
    for i, row in enumerate(rows, 1):
        seeds["csv_reader"][f"row{i:02}.csv"] = csv_text(header, [row])
        seeds["jsonl_reader"][f"row{i:02}.jsonl"] = jsonl_text(header, [row])
    for target, files in seeds.items():
        folder = os.path.join(sys.argv[2], target)
        os.makedirs(folder, exist_ok=True)
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        print(f"{len(files)} seeds written to {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
