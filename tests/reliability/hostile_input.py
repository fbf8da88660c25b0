#!/usr/bin/env python3
"""Hostile input for `kvpay price`: files no one should send it.

Each case writes an input, runs the tool on it and checks the exit status,
that every row that can be read is priced and every other row has an error
row in the output, in input order, and that each error has a clear message on
stderr naming the file (and the line, for a row). The tool must never crash.

Usage: hostile_input.py KVPAY_BINARY
"""

import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None

# A valid claim, by CSV column.
CLAIM = {
    "claim_date": "20070115", "status_code": "30", "age": "40", "group_code": "100",
    "day_count": "3", "outlier_indicator": "N", "first_day_code": "", "treatment_count": "0",
    "charges": "0", "codes": "", "second_codes": "", "region_code": "01",
    "provider_effective_date": "20060101", "exclusion_indicator": "N",
    "first_day_indicator": "N", "blend_indicator": "4", "facility_rate": "0",
    "region_factor": "1.000", "facility_ratio": "0", "cost_ratio": "0", "site_code": "001",
    "wage_index_effective_date": "20060101", "area_index": "1.0000",
}
COLUMNS = ["id"] + list(CLAIM)
HEADER = ",".join(COLUMNS).encode()


def csv_row(claim_id, **changes):
    values = {**CLAIM, **changes}
    return ",".join([claim_id] + [values[c] for c in CLAIM]).encode()


def json_row(claim_id, **changes):
    return json.dumps({"id": claim_id, **CLAIM, **changes}).encode()


def csv_file(*rows, end=b"\n"):
    return end.join((HEADER,) + rows) + end


def jsonl_file(*rows, end=b"\n"):
    return end.join(rows) + end


# A records line: ClaimRecord, ProviderRecord and WageIndexRecord end to end.
# All blanks is a claim the routine reads and rejects ("54", no group code).
RECORDS_LINE = b" " * (161 + 142 + 21)
BLANK_CLAIM_CODE = "54"


class Run:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr


def run_tool(files, args, *options, jobs=None):
    with tempfile.TemporaryDirectory() as tmp:
        for name, content in files.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(content)
        cmd = [TOOL, "price", *options] + (["--jobs", str(jobs)] if jobs else []) + list(args)
        p = subprocess.run(cmd, cwd=tmp, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return Run(p.returncode, p.stdout, p.stderr.decode("utf-8", "backslashreplace"))


def output_rows(out, fmt):
    """(id, return code, error) of each output row."""
    if fmt == "csv":
        text = out.stdout.decode("utf-8")
        rows = list(csv.DictReader(io.StringIO(text, newline="")))
        return [(r.get("id", ""), r["return_code"], r["error"]) for r in rows]
    rows = [json.loads(line) for line in out.stdout.decode("utf-8").splitlines()]
    return [(r.get("id") or "", r.get("return_code") or "", r.get("error") or "") for r in rows]


class Hostile(unittest.TestCase):
    def price(self, name, content, status, want, fmt=None, options=(), stderr_has=()):
        """Prices one file; want lists per output row the id and either a
        return code (priced) or ("error", line) for a row that cannot be read."""
        fmt = fmt or name.rsplit(".", 1)[1]
        out = run_tool({name: content}, [name], *options)
        self.assertGreaterEqual(out.status, 0, f"killed by signal {-out.status}: {out.stderr}")
        self.assertEqual(out.status, status, out.stderr)
        self.assertNotIn("runtime error", out.stderr)
        self.assertNotIn("Sanitizer", out.stderr)
        for text in stderr_has:
            self.assertIn(text, out.stderr)
        for line in out.stderr.splitlines():
            self.assertTrue(line.startswith("kvpay: "), f"unclear message: {line!r}")
            self.assertTrue(line.isprintable(), f"unprintable message: {line!r}")
        got = output_rows(out, fmt) if status != 2 else []
        self.assertEqual(len(got), len(want), out.stdout[:2000])
        for (got_id, code, error), (want_id, outcome) in zip(got, want):
            if want_id is not None:  # None: the row is unreadable before its id
                self.assertEqual(got_id, want_id)
            if isinstance(outcome, tuple):  # ("error", line)
                self.assertEqual(code, "", f"{want_id}: an unreadable row has no return code")
                self.assertTrue(error, f"{want_id}: an unreadable row has an error")
                self.assertIn(f"{name}:{outcome[1]}: ", out.stderr)
            else:
                self.assertEqual((code, error), (outcome, ""), want_id)
        return out

    # Empty inputs and a header alone.
    def test_empty_files(self):
        self.price("empty.csv", b"", 2, [], stderr_has=["empty.csv: "])
        self.price("empty.jsonl", b"", 0, [])
        self.price("empty.csv", b"\n\n", 2, [], stderr_has=["empty.csv: "])
        # Lines of blanks are skipped as empty ones are, in both text formats.
        self.price("blank.jsonl", b"\n \n\t \r\n", 0, [])
        self.price("blank.csv", HEADER + b"\n \n\t\n", 0, [])

    def test_header_only(self):
        for content in (HEADER, HEADER + b"\n", HEADER + b"\r\n"):
            out = self.price("header.csv", content, 0, [])
            self.assertEqual(out.stdout.count(b"\n"), 1, "the output header alone")

    # Line ends and byte order marks change nothing.
    def test_crlf_and_bom(self):
        rows = [csv_row("a"), csv_row("b", age="000"), csv_row("c")]
        plain = self.price("x.csv", csv_file(*rows), 0, [("a", "00"), ("b", "57"), ("c", "00")])
        for content in (csv_file(*rows, end=b"\r\n"), b"\xef\xbb\xbf" + csv_file(*rows),
                        b"\xef\xbb\xbf" + csv_file(*rows, end=b"\r\n")):
            out = self.price("x.csv", content, 0, [("a", "00"), ("b", "57"), ("c", "00")])
            self.assertEqual(out.stdout, plain.stdout)
        jrows = [json_row("a"), json_row("b")]
        plain = self.price("x.jsonl", jsonl_file(*jrows), 0, [("a", "00"), ("b", "00")])
        for content in (jsonl_file(*jrows, end=b"\r\n"), b"\xef\xbb\xbf" + jsonl_file(*jrows)):
            out = self.price("x.jsonl", content, 0, [("a", "00"), ("b", "00")])
            self.assertEqual(out.stdout, plain.stdout)

    # Columns missing from the header, from a row, or one too many.
    def test_missing_and_extra_columns(self):
        without_charges = [c for c in COLUMNS if c != "charges"]
        header = ",".join(without_charges).encode()
        row = ",".join(["a"] + [CLAIM[c] for c in without_charges[1:]]).encode()
        self.price("x.csv", header + b"\n" + row + b"\n", 0, [("a", "00")])
        short = csv_row("b").rsplit(b",", 1)[0]
        self.price("x.csv", csv_file(csv_row("a"), short, csv_row("c") + b",extra", csv_row("d")), 1,
                   [("a", "00"), ("b", ("error", 3)), ("c", ("error", 4)), ("d", "00")])

    def test_unknown_columns_are_named(self):
        header = HEADER + b",colour,Age"
        out = self.price("x.csv", header + b"\n" + csv_row("a") + b",red,4\n", 2, [],
                         stderr_has=["x.csv:1:", "'colour'", "'Age'"])
        self.assertEqual(out.stdout, b"")
        self.price("x.jsonl", jsonl_file(json_row("a"), json_row("b", colour="red"), json_row("c")), 1,
                   [("a", "00"), ("b", ("error", 2)), ("c", "00")], stderr_has=["colour"])

    # A quote left open costs its own row only.
    def test_quote_left_open(self):
        self.price("x.csv", csv_file(csv_row("a"), csv_row("b"), b'"c' + csv_row("")), 1,
                   [("a", "00"), ("b", "00"), (None, ("error", 4))])
        self.price("x.csv", csv_file(csv_row("a"), csv_row("b", codes='"317'), csv_row("c"), csv_row("d")), 1,
                   [("a", "00"), (None, ("error", 3)), ("c", "00"), ("d", "00")])

    # Lines of megabytes are refused one by one.
    def test_lines_of_megabytes(self):
        huge = b"x" * (3 << 20)
        self.price("x.csv", csv_file(csv_row("a"), huge, csv_row("c")), 1,
                   [("a", "00"), (None, ("error", 3)), ("c", "00")])
        self.price("x.csv", csv_file(csv_row("a"), csv_row("b", codes="3" * (2 << 20)), csv_row("c")), 1,
                   [("a", "00"), (None, ("error", 3)), ("c", "00")])
        self.price("x.jsonl", jsonl_file(json_row("a"), b'{"id":"b","codes":"' + huge + b'"}', json_row("c")), 1,
                   [("a", "00"), (None, ("error", 2)), ("c", "00")])

    # NUL bytes and invalid UTF-8 are refused with a readable message.
    def test_nul_bytes_and_invalid_utf8(self):
        for bad in (b"0\x00", b"\xff\xfe", b"\xc3\x28", b"\xed\xa0\x80"):
            with self.subTest(bad=bad):
                field = csv_row("b", site_code="@@").replace(b"@@", bad)
                self.price("x.csv", csv_file(csv_row("a"), field, csv_row("c")), 1,
                           [("a", "00"), ("b", ("error", 3)), ("c", "00")])
                line = json_row("b", site_code="@@").replace(b"@@", bad)
                self.price("x.jsonl", jsonl_file(json_row("a"), line, json_row("c")), 1,
                           [("a", "00"), (None, ("error", 2)), ("c", "00")])
        # An identifier that is not UTF-8 cannot go into the output.
        for bad in (b"\xff", b"\xc3\x28"):
            with self.subTest(id=bad):
                self.price("x.csv", csv_file(csv_row("a"), b"b" + bad + csv_row(""), csv_row("c")), 1,
                           [("a", "00"), (None, ("error", 3)), ("c", "00")])

    # Raw records lines of the wrong length.
    def test_truncated_records_lines(self):
        for bad in (RECORDS_LINE[:-1], RECORDS_LINE[:100], RECORDS_LINE + b"x"):
            content = RECORDS_LINE + b"\n" + bad + b"\n" + RECORDS_LINE + b"\n"
            self.price("x.dat", content, 1, [("", BLANK_CLAIM_CODE), ("", ("error", 2)), ("", BLANK_CLAIM_CODE)],
                       fmt="csv", options=("--output-format", "csv"))

    # The last row counts without a line feed.
    def test_no_final_newline(self):
        self.price("x.csv", csv_file(csv_row("a"), csv_row("b"), end=b"\n")[:-1], 0, [("a", "00"), ("b", "00")])
        self.price("x.jsonl", jsonl_file(json_row("a"), json_row("b"))[:-1], 0, [("a", "00"), ("b", "00")])
        self.price("x.dat", RECORDS_LINE + b"\n" + RECORDS_LINE, 0,
                   [("", BLANK_CLAIM_CODE), ("", BLANK_CLAIM_CODE)], fmt="csv", options=("--output-format", "csv"))

    # An unreadable input among others: the others are still priced.
    def test_unreadable_input_among_others(self):
        files = {"a.csv": csv_file(csv_row("a")), "c.csv": csv_file(csv_row("c")), "d": b""}
        for missing in ("b.csv", "d"):
            out = run_tool(files, ["a.csv", missing, "c.csv"], "--input-format", "csv")
            self.assertEqual(out.status, 2, out.stderr)
            self.assertIn(missing, out.stderr)
            self.assertEqual([r[0] for r in output_rows(out, "csv")], ["a", "c"])

    # Bytes of every kind: never a crash, and the same output at any thread count.
    def test_garbage_same_at_any_thread_count(self):
        garbage = bytes((i * 7919 + (i >> 3)) % 256 for i in range(200000))
        content = csv_file(csv_row("a"), garbage, csv_row("b"))
        for name in ("x.csv", "x.jsonl", "x.dat"):
            runs = [run_tool({name: content}, [name], jobs=j) for j in (1, 8)]
            for out in runs:
                self.assertGreaterEqual(out.status, 0, f"killed by signal {-out.status}")
                self.assertIn(out.status, (1, 2), out.stderr[-2000:])
                self.assertNotIn("runtime error", out.stderr)
            self.assertEqual(runs[0].stdout, runs[1].stdout, name)


def main():
    global TOOL
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    TOOL = os.path.abspath(sys.argv.pop(1))
    return 0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
