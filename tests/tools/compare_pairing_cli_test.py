#!/usr/bin/env python3
"""End-to-end tests of what `kvpay compare` pairs and looks at: rows paired
by a key column (--key) in any order, with rows missing, extra, repeated or
without a key reported by key; only some fields compared (--fields);
differences within a tolerance counted apart (--tolerance).

  compare_pairing_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                              --generator tests/tools/gen_claims.py
"""

import json
import random
import subprocess
import sys

from cli_support import ARGS, TempDir, compare_json, example, kvpay, lines_of, main


def line_of_id(lines, row_id):
    """The 1-based line of the row whose first field is row_id."""
    return next(i + 1 for i, line in enumerate(lines) if line.split(",", 1)[0] == row_id)


def counts(report):
    return {k: report[k] for k in ("compared", "identical", "differing", "known_differences",
                                   "not_compared", "only_in_claims", "only_in_other",
                                   "without_key", "repeated_key")}


class PairedByKey(TempDir):
    def test_any_order_gives_the_report_of_the_rows_in_order(self):
        header, *rows = lines_of(example("claims.other.csv"))
        shuffled = [header] + rows[::-1]
        other = self.write("other.csv", "".join(shuffled))
        _, in_order, _ = compare_json("--key", "id", example("claims.csv"), example("claims.other.csv"))
        status, report, err = compare_json("--key", "id", example("claims.csv"), other)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(counts(report), counts(in_order))
        self.assertEqual(report["fields"], in_order["fields"])
        # The same rows, each with the line of its partner in the shuffled file.
        expected = [dict(r, other_line=line_of_id(shuffled, r["id"])) for r in in_order["rows"]]
        self.assertEqual(report["rows"], expected)
        self.assertEqual([k["id"] for k in report["known_rows"]], [k["id"] for k in in_order["known_rows"]])

    def test_rows_without_a_partner_are_reported_by_key(self):
        header, *rows = lines_of(example("claims.expected.csv"))
        ids = [r.split(",", 1)[0] for r in rows]
        renamed = "ghost," + rows[4].split(",", 1)[1]
        no_id = "," + rows[6].split(",", 1)[1]
        cases = [
            # (rows of the other file, counts besides compared and identical, only_in_claims ids,
            #  only_in_other ids, exit status)
            ("identical", rows, {}, [], [], 0),
            ("row 3 missing", rows[:2] + rows[3:], {"only_in_claims": 1}, [ids[2]], [], 1),
            ("row 5 renamed", rows[:4] + [renamed] + rows[5:],
             {"only_in_claims": 1, "only_in_other": 1}, [ids[4]], ["ghost"], 1),
            ("row 9 twice", rows + rows[8:9], {"not_compared": 1, "repeated_key": {"claims": 0, "other": 1}},
             [], [], 1),
            ("row 7 without id", rows[:6] + [no_id] + rows[7:],
             {"not_compared": 1, "only_in_claims": 1, "without_key": {"claims": 0, "other": 1}},
             [ids[6]], [], 1),
        ]
        for name, other_rows, changed, only_claims, only_other, exit_status in cases:
            other = self.write("other.csv", "".join([header] + other_rows))
            status, report, err = compare_json("--key", "id", example("claims.csv"), other)
            self.assertEqual(status, exit_status, name)
            expected = {"differing": 0, "known_differences": 0, "not_compared": 0, "only_in_claims": 0,
                        "only_in_other": 0, "without_key": {"claims": 0, "other": 0},
                        "repeated_key": {"claims": 0, "other": 0}}
            expected.update(changed)
            got = counts(report)
            self.assertEqual({k: got[k] for k in expected}, expected, name)
            self.assertEqual(got["identical"], got["compared"], name)
            self.assertEqual(got["compared"], len(rows) - len(only_claims), name)
            self.assertEqual([r["id"] for r in report["only_in_claims_rows"]], only_claims, name)
            self.assertEqual([r["id"] for r in report["only_in_other_rows"]], only_other, name)
            for r in report["only_in_other_rows"]:
                self.assertEqual(r["other_line"], line_of_id([header] + other_rows, r["id"]), name)
            self.assertNotIn("rows, " + other, err, name)  # no row-count error when paired by key

    def test_a_claim_whose_key_came_before_is_reported(self):
        claims = lines_of(example("claims.csv"))
        twice = self.write("claims.csv", "".join(claims + claims[3:4]))
        status, report, err = compare_json("--key", "id", twice, example("claims.expected.csv"))
        self.assertEqual(status, 1)
        self.assertEqual(report["repeated_key"], {"claims": 1, "other": 0})
        row_id = claims[3].split(",", 1)[0]
        self.assertIn(f"kvpay: {twice}:{len(claims) + 1}: id '{row_id}' is also on line 4", err)

    def test_any_number_of_jobs_gives_the_same_report(self):
        claims = self.write("claims.csv", subprocess.run(
            [sys.executable, ARGS.generator, "--rows", "6000", "--seed", "3", "--bad-rows", "0.01"],
            capture_output=True, check=True).stdout)
        _, priced, _ = kvpay("price", "-q", claims)
        header, *rows = priced.decode().splitlines(keepends=True)
        for i in range(100, len(rows), 701):
            rows[i] = rows[i].replace(",C07.6,", ",C07.5,", 1)
        random.Random(4).shuffle(rows)
        other = self.write("other.csv", "".join([header] + rows[:-10]))
        runs = [kvpay("compare", "--key", "id", "--json", "--show", "50", "--jobs", str(j), claims, other)
                for j in (1, 7, 2)]
        self.assertEqual(runs[0][0], 1)
        report = json.loads(runs[0][1])
        self.assertEqual(report["only_in_claims"], 10)
        self.assertGreater(report["differing"], 5)
        for run in runs[1:]:
            self.assertEqual(run, runs[0])

    def test_json_lines_on_both_sides(self):
        lines = lines_of(example("claims.expected.jsonl"))
        other = self.write("other.jsonl", "".join(lines[::-1]))
        status, report, err = compare_json("--key", "id", example("claims.jsonl"), other)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual((report["compared"], report["identical"]), (len(lines), len(lines)))


class FieldsAndTolerance(TempDir):
    def test_fields_and_tolerance_choose_what_counts(self):
        claims, other = example("claims.csv"), example("claims.other.csv")
        money = "total_payment,blended_total_payment,stay_payment"
        cases = [
            # (options, differing, within tolerance, fields that differ, exit status)
            (["--fields", "return_code"], 1, None, ["return_code"], 1),
            (["--fields", "stay_payment"], 1, None, ["stay_payment"], 1),
            (["--fields", "day_rate,outlier_payment"], 0, None, [], 0),
            (["--tolerance", "0.01"], 1, 1, ["return_code"], 1),
            (["--tolerance", "0.010"], 1, 1, ["return_code"], 1),
            (["--tolerance", "0.009"], 2, 0, ["return_code"] + money.split(","), 1),
            (["--fields", money, "--tolerance", ".01"], 0, 1, [], 0),
            (["--fields", money, "--tolerance", "0"], 1, 0, money.split(","), 1),
        ]
        for options, differing, within, fields, exit_status in cases:
            status, report, _ = compare_json(*options, claims, other)
            self.assertEqual(status, exit_status, options)
            self.assertEqual(report["differing"], differing, options)
            self.assertEqual(report.get("within_tolerance"), within, options)
            self.assertEqual([f["field"] for f in report["fields"]], fields, options)
            self.assertEqual(report["known_differences"], 3, options)
        status, report, _ = compare_json("--tolerance", "0.01", claims, other)
        self.assertEqual(report["tolerance"], 0.01)
        self.assertEqual([(f["field"], f["rows"], f["largest_difference"]) for f in report["fields_within_tolerance"]],
                         [(f, 1, 0.01) for f in money.split(",")])

    def test_the_text_report_names_the_choices(self):
        status, out, _ = kvpay("compare", "--key", "id", "--fields", "return_code,stay_payment",
                               "--tolerance", "0.01", example("claims.csv"), example("claims.other.csv"))
        self.assertEqual(status, 1)
        text = out.decode()
        for part in ("Paired  by id\n", "Fields  return_code, stay_payment\n", "  within tolerance           1\n",
                     "Differences within the tolerance of 0.01\n", "Rows only in claims          0\n"):
            self.assertIn(part, text)

    def test_bad_choices_are_usage_errors(self):
        claims, other = example("claims.csv"), example("claims.other.csv")
        cases = [
            (["--key", "claim_date"], "--key: rows can be paired by id"),
            (["--key", "id", example("claims.dat"), other], "records carry no id"),
            (["--key", "id", claims, example("claims.expected.dat")], "records carry no id"),
            (["--fields", "bogus"], "--fields: no output field 'bogus'"),
            (["--fields", "id"], "--fields: no output field 'id'"),
            (["--fields", "stay_payment,stay_payment"], "--fields: 'stay_payment' given twice"),
            (["--fields", "stay_payment,"], "--fields: an empty name"),
            (["--tolerance", "-0.01"], "is not an amount"),
            (["--tolerance", "1e3"], "is not an amount"),
            (["--tolerance", "."], "is not an amount"),
            (["--tolerance", "1.2.3"], "is not an amount"),
            (["--tolerance", "1" * 19], "more than 18 digits"),
        ]
        for options, message in cases:
            files = [] if any(o.startswith(ARGS.examples) for o in options) else [claims, other]
            status, out, err = kvpay("compare", *options, *files)
            self.assertEqual((status, out), (2, b""), options)
            self.assertIn(message, err, options)
            self.assertIn("Try 'kvpay compare --help'", err, options)


if __name__ == "__main__":
    main(__doc__.splitlines()[0], verbosity=1)
