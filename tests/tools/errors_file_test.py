#!/usr/bin/env python3
"""`price --errors FILE`: every row that could not be read, as it was written
(CSV rows under the header of their input), so that the file can be mended
and priced again; the output stays as it is without the option.

  errors_file_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                      --generator tests/tools/gen_claims.py
"""

import json
import os
import re

from cli_support import TempDir, example, kvpay, main, read

PRECIOUS = b"precious, written by hand\n"


def first_record_line():
    return read(example("claims.dat")).split(b"\n")[0]


# Each input: its name, its header line (None for a format without one) and
# its rows, each with whether it can be read.
CSV_HEADER = b"id,age,day_count"


def all_inputs():
    return {
        "csv": [("claims.csv", CSV_HEADER, [
            (b"a,40,3", True),
            (b"b,4.5,3", False),
            (b'"c,with comma",4x,"1\n2"', False),  # a quoted line feed stays inside the row
            (b"d,70,12", True),
            (b"e,1,2,3", False),
        ])],
        "two headers": [
            ("first.csv", CSV_HEADER, [(b"a,4x,3", False), (b"b,40,3", True)]),
            ("second.csv", b"day_count,id", [(b"x,y", False), (b"3,z", True), (b"-1,w", False)]),
            ("third.csv", b"day_count,id", [(b"q,r", False)]),
        ],
        "jsonl": [("claims.jsonl", None, [
            (b'{"id":"j1","age":"40"}', True),
            (b'{"id":"j2","age":"x"}', False),
            (b'{"id":"j3"} trailing', False),
        ])],
        "records": [("claims.dat", None, [(first_record_line(), True), (b"short", False)])],
    }


def row_problems(stderr):
    """What the row messages (`kvpay: FILE:LINE: problem`) say, without the
    file name and line number; notices about an input are no row messages."""
    return [match.group(1) for match in re.finditer(r"^kvpay: [^\n]*?:\d+: (.*)$", stderr, re.M)]


def file_bytes(header, rows, line_end=b"\n"):
    lines = ([header] if header is not None else []) + [text for text, _ in rows]
    return b"".join(line + line_end for line in lines)


def expected_errors(inputs):
    """The unread rows, each input's under its header when it differs from the last."""
    out, last_header = b"", None
    for _, header, rows in inputs:
        bad = [(text, ok) for text, ok in rows if not ok]
        if not bad:
            continue
        if header is not None and header != last_header:
            out += header + b"\n"
            last_header = header
        out += file_bytes(None, bad)
    return out


class ErrorsFile(TempDir):
    def run_case(self, inputs, line_end=b"\n"):
        paths = [self.write(name, file_bytes(header, rows, line_end)) for name, header, rows in inputs]
        errors = os.path.join(self.dir, "errors")
        with_file = kvpay("price", "-q", *paths, "--errors", errors)
        return paths, errors, with_file

    def test_every_unread_row_as_written_and_the_output_unchanged(self):
        for case, inputs in all_inputs().items():
            for line_end in (b"\n", b"\r\n"):
                with self.subTest(case=case, line_end=line_end):
                    paths, errors, (status, out, err) = self.run_case(inputs, line_end)
                    self.assertEqual((status, out, err), kvpay("price", "-q", *paths))
                    self.assertEqual(status, 1)
                    self.assertEqual(read(errors), expected_errors(inputs))

    def test_the_errors_priced_again_give_the_same_row_errors(self):
        # Inputs of one header each: a second header would be a row of the first.
        for case in ("csv", "jsonl", "records"):
            with self.subTest(case=case):
                inputs = all_inputs()[case]
                _, errors, (_, _, err) = self.run_case(inputs)
                again = self.write("again" + os.path.splitext(inputs[0][0])[1], read(errors))
                status, _, again_err = kvpay("price", "-q", again)
                self.assertEqual(status, 1)
                self.assertEqual(row_problems(again_err), row_problems(err))
                self.assertEqual(len(row_problems(err)), sum(not ok for _, _, rows in inputs for _, ok in rows))

    def test_no_unread_rows_give_an_empty_file_in_place_of_an_old_one(self):
        errors = self.write("errors.csv", PRECIOUS)
        status, _, err = kvpay("price", "-q", example("claims.csv"), "--errors", errors)
        self.assertEqual(status, 0, err)
        self.assertEqual(read(errors), b"")

    def test_a_run_that_cannot_read_an_input_leaves_the_file_as_it_was(self):
        errors = self.write("errors.csv", PRECIOUS)
        bad = self.write("bad.csv", b"id,age\nx,4x\n")
        status, _, _ = kvpay("price", "-q", bad, os.path.join(self.dir, "missing.csv"), "--errors", errors)
        self.assertEqual(status, 2)
        self.assertEqual(read(errors), PRECIOUS)
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.csv", "errors.csv"])

    def test_the_errors_and_stats_files_are_neither_the_output_nor_an_input(self):
        claims = self.write("claims.csv", read(example("claims.csv")))
        out = self.write("out.csv", PRECIOUS)
        other = self.write("other.json", PRECIOUS)
        cases = [
            ["--errors", out, "-o", out],
            ["--errors", claims],
            ["--errors", "-"],
            ["--stats-json", out, "-o", out],
            ["--stats-json", claims, "-o", out],
            ["--stats-json", "-"],  # standard output is the output
            ["--stats-json", other, "--errors", other, "-o", out],
        ]
        for args in cases:
            with self.subTest(args=args):
                status, stdout, err = kvpay("price", claims, *args)
                self.assertEqual((status, stdout), (2, b""), err)
                self.assertTrue(err.startswith("kvpay price: "), err)
                self.assertEqual([read(out), read(other)], [PRECIOUS, PRECIOUS])
                self.assertEqual(read(claims), read(example("claims.csv")))
                self.assertEqual(sorted(os.listdir(self.dir)), ["claims.csv", "other.json", "out.csv"])

    def test_a_stats_file_that_cannot_be_made_stops_the_run_before_it_starts(self):
        out = self.write("out.csv", PRECIOUS)
        stats = os.path.join(self.dir, "no", "stats.json")
        status, stdout, err = kvpay("price", "--stats", example("claims.csv"), "--stats-json", stats, "-o", out)
        self.assertEqual((status, stdout), (2, b""), err)
        self.assertEqual(err, f"kvpay: {stats}: cannot make a temporary file in {os.path.dirname(stats)}: "
                              "No such file or directory\n")
        self.assertEqual(read(out), PRECIOUS)

    def test_the_stats_on_standard_output_beside_an_output_file(self):
        out = self.write("out.csv", PRECIOUS)
        status, stdout, err = kvpay("price", "-q", example("claims.csv"), "--stats-json", "-", "-o", out)
        self.assertEqual(status, 0, err)
        self.assertEqual(json.loads(stdout)["rows"], 47)
        self.assertEqual(read(out), read(example("claims.expected.csv")))


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
