#!/usr/bin/env python3
"""End-to-end tests of `kvpay compare`: identical results, altered ones
reported exactly (field, row, both values), a missing row, the known
differences, the three formats of the other results, bad rows, --jobs, usage.

  compare_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                      --generator tests/tools/gen_claims.py
"""

import csv
import io
import json
import os
import subprocess
import sys
import unittest

from cli_support import ARGS, TempDir, compare_json, example, kvpay, lines_of, main, read


def generated(rows, bad_rows=0.0, fmt="csv", seed=5):
    return subprocess.run([sys.executable, ARGS.generator, "--rows", str(rows), "--seed", str(seed),
                           "--format", fmt, "--bad-rows", str(bad_rows)],
                          capture_output=True, check=True).stdout


# The alterations in examples/claims.other.csv, as the report must give them.
CHANGED_CODE = {"row": 7, "id": "outlier-at-threshold", "claims_line": 8, "other_line": 8,
                "differences": [{"field": "return_code", "other": "02", "this": "00"}]}
CHANGED_AMOUNT = {"row": 11, "id": "factors-25d", "claims_line": 12, "other_line": 12,
                  "differences": [
                      {"field": "total_payment", "other": "21261.26", "this": "21261.25"},
                      {"field": "blended_total_payment", "other": "21261.26", "this": "21261.25"},
                      {"field": "stay_payment", "other": "20248.74", "this": "20248.73"}]}


def headless(row, claims=False, other=True):
    """A reported row as it is for files without a header line (JSON Lines, records)."""
    return dict(row, claims_line=row["row"] if claims else row["claims_line"],
                other_line=row["row"] if other else row["other_line"])


CHANGED_FIELDS = [{"field": "return_code", "rows": 1},
                  {"field": "total_payment", "rows": 1, "largest_difference": 0.01},
                  {"field": "blended_total_payment", "rows": 1, "largest_difference": 0.01},
                  {"field": "stay_payment", "rows": 1, "largest_difference": 0.01}]


class Identical(unittest.TestCase):
    def test_the_expected_results_in_each_format_are_identical(self):
        for claims in ("claims.csv", "claims.jsonl", "claims.dat"):
            for other in ("claims.expected.csv", "claims.expected.jsonl", "claims.expected.dat"):
                status, report, err = compare_json(example(claims), example(other))
                self.assertEqual((status, err), (0, ""), (claims, other))
                self.assertEqual((report["compared"], report["identical"], report["differing"],
                                  report["known_differences"], report["not_compared"]),
                                 (47, 47, 0, 0, 0), (claims, other))
                self.assertEqual((report["claims"]["rows"], report["other"]["rows"]), (47, 47))
                self.assertFalse(report["row_counts_differ"])
                self.assertEqual((report["fields"], report["rows"], report["known_rows"]), ([], [], []))


class Altered(TempDir):
    def test_a_changed_amount_a_changed_code_and_a_missing_row(self):
        other = self.write("other.csv", "".join(lines_of(example("claims.other.csv"))[:-1]))
        status, report, err = compare_json(example("claims.csv"), other)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"kvpay: {example('claims.csv')} has 47 rows, {other} has 46\n")
        self.assertTrue(report["row_counts_differ"])
        self.assertEqual((report["claims"]["rows"], report["other"]["rows"]), (47, 46))
        self.assertEqual((report["compared"], report["identical"], report["differing"],
                          report["known_differences"]), (46, 42, 2, 2))
        self.assertEqual(report["fields"], CHANGED_FIELDS)
        self.assertEqual(report["rows"], [CHANGED_CODE, CHANGED_AMOUNT])
        self.assertEqual(report["known"], [{"code": "59", "reason": "unreadable number", "rows": 2}])

        status, out, err = kvpay("compare", example("claims.csv"), other)
        self.assertEqual(status, 1)
        self.assertIn(f"Row counts differ: row 47 of {example('claims.csv')} has no counterpart",
                      out.decode())

    def test_a_row_too_many_is_a_row_count_error_too(self):
        lines = lines_of(example("claims.expected.csv"))
        other = self.write("other.csv", "".join(lines + lines[-1:]))
        status, report, err = compare_json(example("claims.csv"), other)
        self.assertEqual(status, 1)
        self.assertIn("has 47 rows, " + other + " has 48", err)
        self.assertEqual((report["compared"], report["identical"]), (47, 47))

    def test_rows_out_of_step_show_in_their_ids(self):
        lines = lines_of(example("claims.expected.csv"))
        other = self.write("other.csv", "".join(lines[:3] + lines[4:]))  # row 3 missing
        status, report, _ = compare_json("--show", "1", example("claims.csv"), other)
        self.assertEqual(status, 1)
        self.assertEqual(report["rows"][0]["row"], 3)
        self.assertEqual(report["rows"][0]["differences"][0],
                         {"field": "id", "other": "neutral-25d", "this": "neutral-21d"})
        self.assertEqual(report["fields"][0], {"field": "id", "rows": 44})

    def test_the_shipped_example_classifies_the_known_differences(self):
        status, report, err = compare_json(example("claims.csv"), example("claims.other.csv"))
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(report["known"], [{"code": "59", "reason": "unreadable number", "rows": 2},
                                           {"code": "61", "reason": "amount too large", "rows": 1}])
        self.assertEqual([(k["row"], k["id"], k["code"], k["other_code"]) for k in report["known_rows"]],
                         [(45, "reject-59-no-treatment-count", "59", "00"),
                          (46, "reject-59-no-facility-rate", "59", "00"),
                          (47, "reject-61-99999-days", "61", "00")])
        self.assertEqual(report["rows"], [CHANGED_CODE, CHANGED_AMOUNT])

    def test_known_differences_alone_exit_0(self):
        expected = lines_of(example("claims.expected.csv"))
        altered = lines_of(example("claims.other.csv"))
        known = [altered[i] if expected[i].split(",")[1] in ("59", "61") else expected[i]
                 for i in range(len(expected))]
        other = self.write("other.csv", "".join(known))
        status, report, _ = compare_json(example("claims.csv"), other)
        self.assertEqual(status, 0)
        self.assertEqual((report["identical"], report["differing"], report["known_differences"]),
                         (44, 0, 3))

    def test_a_code_the_other_does_not_know_is_a_mismatch_only_when_it_did_not_price(self):
        lines = lines_of(example("claims.expected.csv"))
        # The other rejects the "61" claim with a code of its own: not a known difference.
        lines[-1] = lines[-1].replace(",61,", ",56,", 1)
        other = self.write("other.csv", "".join(lines))
        status, report, _ = compare_json(example("claims.csv"), other)
        self.assertEqual(status, 1)
        self.assertEqual(report["rows"][0]["differences"],
                         [{"field": "return_code", "other": "56", "this": "61"}])


class OtherFormats(TempDir):
    def test_records_altered_in_place(self):
        lines = read(example("claims.expected.dat")).split(b"\n")

        def alter(row, old, new):
            """Replaces the first occurrence of old in the row's line; each line
            begins with ReturnCode."""
            line = lines[row - 1]
            self.assertIn(old, line)
            lines[row - 1] = line.replace(old, new, 1)

        alter(11, b"002024873", b"002024874")  # stay_payment 20248.73
        alter(7, b"00", b"02")
        # A rejected call's record keeps what its host left: not compared.
        self.assertTrue(lines[35].startswith(b"53 "))
        lines[35] = lines[35].replace(b" ", b"7")
        alter(45, b"59", b"00")  # this routine's "59"
        other = self.write("other.dat", b"\n".join(lines))
        status, report, err = compare_json(example("claims.csv"), other)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(report["rows"], [
            headless(CHANGED_CODE),
            headless(dict(CHANGED_AMOUNT, differences=CHANGED_AMOUNT["differences"][2:]))])
        self.assertEqual(report["known_differences"], 1)
        self.assertEqual(report["identical"], 44)

    def test_json_lines_altered(self):
        text = read(example("claims.expected.jsonl")).decode()
        for old, new in (('"stay_payment":20248.73', '"stay_payment":20248.74'),
                         ('"total_payment":21261.25', '"total_payment":21261.26'),
                         ('"blended_total_payment":21261.25', '"blended_total_payment":21261.26')):
            self.assertEqual(text.count(old), 1, old)
            text = text.replace(old, new)
        lines = text.splitlines(keepends=True)
        lines[6] = lines[6].replace('"return_code":"00"', '"return_code":"02"')
        other = self.write("other.jsonl", "".join(lines[:-1]))
        status, report, err = compare_json("--jobs", "3", example("claims.jsonl"), other)
        self.assertEqual(status, 1)
        self.assertIn("has 47 rows", err)
        self.assertEqual(report["rows"], [headless(CHANGED_CODE, claims=True),
                                          headless(CHANGED_AMOUNT, claims=True)])
        self.assertEqual(report["fields"], CHANGED_FIELDS)

    def test_format_by_flag_and_standard_input(self):
        other = self.write("other.txt", read(example("claims.other.csv")))
        status, report, _ = compare_json("--other-format", "csv", "--input-format", "jsonl", "-", other,
                                         stdin=read(example("claims.jsonl")))
        self.assertEqual(status, 1)
        self.assertEqual(report["claims"]["file"], "<stdin>")
        self.assertEqual(report["rows"], [headless(CHANGED_CODE, claims=True, other=False),
                                          headless(CHANGED_AMOUNT, claims=True, other=False)])


class RowErrors(TempDir):
    def test_bad_rows_of_either_file_are_reported_and_counted(self):
        claims = self.write("claims.csv", generated(3000, bad_rows=0.02))
        status, priced, _ = kvpay("price", "-q", claims)
        self.assertEqual(status, 1)
        bad_claims = priced.count(b"\n") - 1 - sum(
            1 for r in csv.DictReader(io.StringIO(priced.decode())) if not r["error"])
        self.assertGreater(bad_claims, 10)
        rows = priced.decode().splitlines(keepends=True)
        # One more bad row, in the other file only.
        rows[5] = rows[5].replace(",C07.6,", ",C07.6x,", 1)
        other = self.write("other.csv", "".join(rows))
        status, report, err = compare_json(claims, other)
        self.assertEqual(status, 1)
        self.assertEqual(report["unreadable"], {"claims": bad_claims, "other": bad_claims + 1})
        self.assertEqual(report["not_compared"], bad_claims + 1)
        self.assertEqual(report["compared"] + report["not_compared"], 3000)
        self.assertEqual(report["differing"], 0)
        messages = err.splitlines()
        self.assertEqual(len(messages), 2 * bad_claims + 1)
        self.assertIn(f"kvpay: {other}:6: calc_version: 'C07.6x' is longer than 5 characters", messages)
        self.assertTrue(all(m.startswith(f"kvpay: {claims}:") or m.startswith(f"kvpay: {other}:")
                            for m in messages))
        self.assertEqual(sum(1 for m in messages if "no result, only the error" in m), bad_claims)


class Parallel(TempDir):
    def test_any_number_of_jobs_gives_the_same_report(self):
        claims = self.write("claims.csv", generated(20000, bad_rows=0.005, seed=9))
        _, priced, _ = kvpay("price", "-q", claims)
        rows = priced.decode().splitlines(keepends=True)
        for i in range(200, len(rows), 997):
            rows[i] = rows[i].replace(",C07.6,", ",C07.5,", 1)
        other = self.write("other.csv", "".join(rows))
        runs = [kvpay("compare", "--json", "--show", "100", "--jobs", str(j), claims, other)
                for j in (1, 8, 3)]
        self.assertEqual(runs[0][0], 1)
        report = json.loads(runs[0][1])
        self.assertGreater(report["fields"][0]["rows"], 10)
        for run in runs[1:]:
            self.assertEqual(run, runs[0])


class Usage(TempDir):
    def test_help(self):
        status, out, err = kvpay("compare", "--help")
        self.assertEqual((status, err), (0, ""))
        for part in (b"CLAIMS", b"OTHER", b"--show", b"--json", b"--jobs", b"--other-format", b"Exit status"):
            self.assertIn(part, out)

    def test_usage_errors_and_unreadable_files_exit_2(self):
        claims, other = example("claims.csv"), example("claims.other.csv")
        bad_header = self.write("bad.csv", read(claims))  # claim columns, not result columns
        out = os.path.join(self.dir, "report.txt")
        cases = [
            ((claims,), "OTHER is required"),
            ((claims, other, "--show", "-1"), "--show"),
            ((claims, "results.txt"), "use --other-format"),
            (("claims.txt", other), "use --input-format"),
            ((claims, os.path.join(self.dir, "none.csv")), "No such file or directory"),
            ((claims, bad_header), "unknown column 'claim_date'"),
            (("-", "-"), "cannot both be standard input"),
            ((claims, other, "-o", claims), "is also an input"),
            ((claims, other, "-o", os.path.join(self.dir, "no", "such", "dir")), "No such file"),
        ]
        for args, message in cases:
            status, stdout, err = kvpay("compare", *args)
            self.assertEqual((status, stdout), (2, b""), args)
            self.assertIn(message, err, args)
        status, _, _ = kvpay("compare", "-o", out, claims, other)
        self.assertEqual(status, 1)
        self.assertIn(b"First differing rows (2 of 2)", read(out))

    def test_show_limits_the_rows_shown(self):
        for show, rows in (("0", []), ("1", [CHANGED_CODE])):
            status, report, _ = compare_json("--show", show, example("claims.csv"), example("claims.other.csv"))
            self.assertEqual(status, 1)
            self.assertEqual(report["rows"], rows)
            self.assertEqual(len(report["known_rows"]), int(show))
            self.assertEqual(report["differing"], 2)


if __name__ == "__main__":
    main(__doc__.splitlines()[0], verbosity=1)
