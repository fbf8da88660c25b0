#!/usr/bin/env python3
"""End-to-end tests of `kvpay columns` and `kvpay codes`: the lists, as text
and as JSON, are the library's layout description and return-code table,
and name exactly the columns `price` reads and writes and the outcome texts
it gives.

  catalog_cli_test.py --library libkvpay.so --kvpay build/tools/kvpay/kvpay \
                      --examples examples --generator tests/tools/gen_claims.py
"""

import argparse
import csv
import io
import json
import subprocess
import sys
import unittest

from cli_support import ARGS, example, kvpay, main, read
from readme_check import description

LIBRARY = None
KINDS = {0: "text", 1: "digits", 2: "signed_digits", 3: "date"}
CLAIM_RECORDS = ("claim", "provider", "wage_index")


def listed(command):
    status, out, err = kvpay(command, "--json")
    assert (status, err) == (0, ""), err
    return json.loads(out)


def library_fields():
    fields, _ = description(LIBRARY)
    supplied = [f for f in fields if f.direction == 0 and f.record.decode() in CLAIM_RECORDS]
    code = [f for f in fields if f.name == b"return_code"]
    reported = [f for f in fields if f.direction != 0 and f.record.decode() in ("result", "payment")
                and f.name != b"return_code"]
    return supplied, code + reported


def as_listed(f):
    return {"column": f.column.decode(), "record": f.record.decode(), "name": f.name.decode(),
            "kind": KINDS[f.kind], "offset": f.offset, "width": f.width, "scale": f.decimals,
            "entries": f.entries, "meaning": f.meaning.decode()}


# The members a claim column with a list of codes adds to its field.
CHOICE_MEMBERS = ("open", "choices")


def without_choices(column):
    return {k: v for k, v in column.items() if k not in CHOICE_MEMBERS}


class Columns(unittest.TestCase):
    def test_the_json_list_is_the_layout_description(self):
        supplied, reported = library_fields()
        columns = listed("columns")
        self.assertEqual([without_choices(c) for c in columns["input"]], [as_listed(f) for f in supplied])
        self.assertEqual(columns["output"], [as_listed(f) for f in reported])

    def test_each_listed_code_is_read_and_the_list_matters(self):
        """A claim column's codes fit its field, each has a meaning, each is
        read by price in every example, and the codes (with one outside the
        list) do not all price alike."""
        examples = list(csv.DictReader(io.StringIO(read(example("claims.csv")).decode())))
        with_codes = [c for c in listed("columns")["input"] if "choices" in c]
        self.assertTrue(with_codes)
        for column in with_codes:
            name = column["column"]
            with self.subTest(column=name):
                self.assertEqual((column["kind"], column["entries"]), ("text", 1))
                codes = [choice["code"] for choice in column["choices"]]
                self.assertEqual(len(set(codes)), len(codes))
                self.assertTrue(all(0 < len(code) <= column["width"] for code in codes), codes)
                self.assertTrue(all(choice["meaning"] for choice in column["choices"]))
                outside = "" if not column["open"] else "9" * column["width"]
                self.assertNotIn(outside, codes)
                priced = set()
                for code in [*codes, outside]:
                    rows = io.StringIO()
                    writer = csv.DictWriter(rows, fieldnames=list(examples[0]), lineterminator="\n")
                    writer.writeheader()
                    writer.writerows(dict(row, **{name: code}) for row in examples)
                    status, out, err = kvpay("price", "-q", "--output-format", "jsonl", "--input-format", "csv", "-",
                                             stdin=rows.getvalue().encode())
                    self.assertEqual((status, err), (0, ""), code)
                    self.assertNotIn('"error"', out.decode(), code)
                    priced.add(out)
                self.assertGreater(len(priced), 1, f"{name}: every code prices alike")

    def test_the_columns_are_those_price_reads_and_writes(self):
        columns = listed("columns")
        claim_columns = [columns["id_column"]] + [c["column"] for c in columns["input"]]
        # A header of every claim column is one price accepts, and the first
        # example claim in those columns prices as the example itself.
        first = next(csv.DictReader(io.StringIO(read(example("claims.csv")).decode())))
        rows = io.StringIO()
        writer = csv.DictWriter(rows, fieldnames=claim_columns[::-1], lineterminator="\n")
        writer.writeheader()
        writer.writerow(first)
        status, priced, err = kvpay("price", "-q", "--input-format", "csv", "-", stdin=rows.getvalue().encode())
        self.assertEqual((status, err), (0, ""))
        expected = read(example("claims.expected.csv")).decode().splitlines()
        self.assertEqual(priced.decode().splitlines(), expected[:2])
        # The output header: id, return_code, outcome, error, then the reported fields.
        output = [c["column"] for c in columns["output"]]
        self.assertEqual(expected[0].split(","), [columns["id_column"], output[0], "outcome", "error"] + output[1:])

    def test_the_text_list_shows_each_column_once_with_its_field_and_meaning(self):
        status, out, err = kvpay("columns")
        self.assertEqual((status, err), (0, ""))
        claims_part, output_part = out.decode().split("\nOutput columns")
        columns = listed("columns")
        for part, fields in ((claims_part, columns["input"]), (output_part, columns["output"])):
            lines = part.splitlines()
            for f in fields:
                found = [line.split() for line in lines if line.split()[:1] == [f["column"]]]
                self.assertEqual(len(found), 1, f["column"])
                cells = found[0]
                self.assertEqual(cells[1:5], [f["record"], f["name"], str(f["offset"]), str(f["width"])], f["column"])
                self.assertTrue(" ".join(cells).endswith(f["meaning"]), f["column"])
            # The tool's own columns, with no field behind them: id in both lists,
            # outcome and error in the output.
            for column in [columns["id_column"]] + (["outcome", "error"] if part is output_part else []):
                self.assertEqual(sum(1 for line in lines if line.split()[:1] == [column]), 1, column)


class Codes(unittest.TestCase):
    def test_the_list_is_the_return_code_table(self):
        _, codes = description(LIBRARY)
        self.assertEqual(listed("codes")["codes"],
                         [{"code": c.code.decode(), "name": c.name.decode(), "outcome": c.outcome.decode(),
                           "calculated": bool(c.calculated)} for c in codes])
        status, out, err = kvpay("codes")
        self.assertEqual((status, err), (0, ""))
        text = out.decode()
        for c in codes:
            line = next(line for line in text.splitlines() if line.startswith(f'  "{c.code.decode()}"'))
            self.assertEqual(line.split()[1:3], [c.name.decode(), "yes" if c.calculated else "no"])
            self.assertTrue(line.endswith(c.outcome.decode()))

    def test_the_outcomes_are_those_price_writes(self):
        outcomes = {c["code"]: c["outcome"] for c in listed("codes")["codes"]}
        priced = list(csv.DictReader(io.StringIO(read(example("claims.expected.csv")).decode())))
        self.assertGreater(len({r["return_code"] for r in priced}), 8)
        for row in priced:
            self.assertEqual(outcomes[row["return_code"]], row["outcome"], row["id"])


class Usage(unittest.TestCase):
    def test_help_and_errors(self):
        for command in ("columns", "codes"):
            status, out, err = kvpay(command, "--help")
            self.assertEqual((status, err), (0, ""), command)
            self.assertIn(b"--json", out)
            status, out, err = kvpay(command, "--bogus")
            self.assertEqual((status, out), (2, b""), command)
            self.assertIn(f"Try 'kvpay {command} --help'", err)
        status, out, _ = kvpay("--help")
        self.assertIn(b"columns", out)
        self.assertIn(b"codes", out)

    def test_a_list_that_cannot_be_written_is_an_error(self):
        for command in ("columns", "codes"):
            with open("/dev/full", "wb") as full:
                done = subprocess.run([ARGS.kvpay, command], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual(done.returncode, 2, command)
            self.assertIn(b"kvpay:", done.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--library", required=True)
    known, rest = parser.parse_known_args()
    LIBRARY = known.library
    sys.argv = [sys.argv[0], *rest]
    main(__doc__.splitlines()[0], verbosity=1)
