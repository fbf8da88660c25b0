#!/usr/bin/env python3
"""End-to-end tests of the claims `kvpay explain` is asked for: several rows
(--row 3,7, --id a,b) in the order asked, and claims changed on the command
line (--set COLUMN=VALUE) from a row or from blanks, whose values go through
the conversion of an input row: the same figures as pricing the changed
row, the same errors.

  explain_choices_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                              --generator tests/tools/gen_claims.py
"""

import csv
import io
import json
import os
import subprocess

import cli_support
from cli_support import TempDir, example, kvpay, main, read


def explained(*args, stdin=b""):
    status, out, err = kvpay("explain", *args, stdin=stdin)
    return status, out.decode(), err


def explained_json(*args, stdin=b""):
    status, out, err = kvpay("explain", "--json", *args, stdin=stdin)
    return status, json.loads(out) if out else None, err


def explained_from_a_terminal(*args):
    """explain run with a terminal on standard input, which it must not read."""
    master, slave = os.openpty()
    try:
        run = subprocess.run([cli_support.ARGS.kvpay, "explain", *args], stdin=slave, capture_output=True,
                             timeout=60)
    finally:
        os.close(slave)
        os.close(master)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def claim_rows():
    return list(csv.DictReader(io.StringIO(read(example("claims.csv")).decode())))


def as_csv(rows):
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=list(rows[0]), lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
    return out.getvalue()


def priced_jsonl(csv_text):
    """What price writes for the rows of csv_text, one JSON object each."""
    status, out, err = kvpay("price", "-q", "--output-format", "jsonl", "--input-format", "csv", "-",
                             stdin=csv_text.encode())
    return status, [json.loads(line) for line in out.decode().splitlines()], err


class SeveralRows(TempDir):
    def test_each_row_as_asked_is_the_explanation_of_that_row_alone(self):
        claims = example("claims.csv")
        cases = [
            (["--row", "12,5"], [("--row", "12"), ("--row", "5")]),
            (["--row", "3", "--row", "7,3"], [("--row", "3"), ("--row", "7"), ("--row", "3")]),
            (["--id", "outlier-3d,blend-2"], [("--id", "outlier-3d"), ("--id", "blend-2")]),
            (["--id", "factors-25d", "--id", "neutral-1d"], [("--id", "factors-25d"), ("--id", "neutral-1d")]),
        ]
        for options, singles in cases:
            status, text, err = explained(*options, claims)
            self.assertEqual((status, err), (0, ""), options)
            alone = [explained(*single, claims)[1] for single in singles]
            self.assertEqual(text, "\n".join(alone), options)
            status, docs, err = explained_json(*options, claims)
            self.assertEqual((status, err), (0, ""), options)
            self.assertEqual(docs, [explained_json(*single, claims)[1] for single in singles], options)

    def test_a_row_by_the_line_it_starts_on(self):
        rows = claim_rows()
        rows[1]["id"] = "two\nlines"  # row 2 starts on line 3 and ends on line 4
        claims = self.write("claims.csv", as_csv(rows).replace(f"\n{rows[2]['id']},", f"\n\n{rows[2]['id']},", 1))
        # Line 1 is the header, line 5 blank: row 3 starts on line 6.
        cases = [
            (["--line", "2"], ["--row", "1"]),
            (["--line", "3"], ["--row", "2"]),
            (["--line", "6"], ["--row", "3"]),
            (["--line", "6,2"], ["--row", "3,1"]),
            (["--line", "7", "--line", "7"], ["--row", "4,4"]),
        ]
        for by_line, by_row in cases:
            with self.subTest(by_line=by_line):
                status, docs, err = explained_json(*by_line, claims)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(docs, explained_json(*by_row, claims)[1])
        for line in ("1", "4", "5", "900"):  # the header, inside a row, blank, past the end
            with self.subTest(line=line):
                status, out, err = explained("--line", line, claims)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err, f"kvpay explain: {claims}: no row starts on line {line} ({len(rows)} rows)\n")
        for options in (["--line", "2", "--row", "1"], ["--line", "2", "--id", "a"], ["--line", "0"]):
            with self.subTest(options=options):
                status, out, err = explained(*options, claims)
                self.assertEqual((status, out), (2, ""))
                self.assertTrue(err.endswith("Try 'kvpay explain --help'.\n"), err)

    def test_one_row_asked_for_is_one_document(self):
        status, doc, _ = explained_json("--row", "5", example("claims.csv"))
        self.assertEqual(status, 0)
        self.assertEqual(doc["id"], "outlier-3d")

    def test_rows_not_found_or_unreadable_leave_the_others_explained(self):
        rows = claim_rows()
        rows[2]["age"] = "4x"
        claims = self.write("claims.csv", as_csv(rows))
        status, docs, err = explained_json("--row", "2,3,4,900", claims)
        self.assertEqual(status, 2)  # a row not found outweighs a row not read
        self.assertEqual([d["row"] for d in docs], [2, 4])
        self.assertIn(f"kvpay: {claims}: row 3 (line 4) could not be read: age: '4x' is not a decimal number", err)
        self.assertIn(f"kvpay explain: {claims}: no row 900 ({len(rows)} rows)", err)
        status, docs, err = explained_json("--id", f"{rows[0]['id']},{rows[2]['id']}", claims)
        self.assertEqual(status, 1)
        self.assertEqual([d["row"] for d in docs], [1])


class ChangedClaims(TempDir):
    def test_a_changed_row_prices_as_the_row_with_that_value(self):
        cases = [
            # (row, column, value)
            (5, "age", "70"),
            (5, "day_count", "12"),
            (11, "day_count", "2"),
            (1, "charges", "20000"),
            (2, "codes", "C07.61;;A12"),
            (6, "area_index", "-1.0234"),
            (3, "claim_date", "2023-12-31"),
            (4, "treatment_count", ""),
            (5, "blend_indicator", "2"),
        ]
        rows = claim_rows()
        for number, column, value in cases:
            changed = dict(rows[number - 1], **{column: value})
            _, [expected], _ = priced_jsonl(as_csv([changed]))
            status, doc, err = explained_json("--row", str(number), "--set", f"{column}={value}",
                                              example("claims.csv"))
            self.assertEqual((status, err), (0, ""), (number, column))
            self.assertEqual(doc["result"], expected, (number, column))
            self.assertEqual(doc["set"], {column: value})
            self.assertEqual(doc["row"], number)

    def test_a_change_mends_a_value_the_row_has_wrong(self):
        rows = claim_rows()
        good = dict(rows[4])
        bad = [dict(good, age="4x"), dict(good, charges="12.345"), dict(good, day_count="")]
        claims_csv = as_csv([bad[0], bad[1], dict(bad[1], age="4x"), bad[2]])
        claims = self.write("bad.csv", claims_csv)
        lines = self.write("bad.jsonl", "".join(json.dumps(row) + "\n" for row in
                                                [bad[0], bad[1], dict(bad[1], age="4x"), bad[2]]))
        for source in (claims, lines):
            cases = [
                # (row, changes, what it prices as, or the error left)
                (1, {"age": good["age"]}, good, None),
                (2, {"charges": good["charges"]}, good, None),
                (3, {"charges": good["charges"]}, None, "age: '4x' is not a decimal number"),
                (3, {"charges": good["charges"], "age": "41"}, dict(good, age="41"), None),
                (1, {"age": ""}, dict(good, age=""), None),  # blanked: the routine's edits judge it
                (4, {"day_count": "3"}, dict(good, day_count="3"), None),
            ]
            for number, changes, priced_as, error in cases:
                with self.subTest(source=os.path.basename(source), row=number, changes=changes):
                    sets = [a for column, value in changes.items() for a in ("--set", f"{column}={value}")]
                    status, doc, err = explained_json("--row", str(number), *sets, source)
                    if error:
                        self.assertEqual((status, doc), (1, None), err)
                        self.assertIn(f"row {number} (line {number + (1 if source == claims else 0)}) "
                                      f"could not be read: {error}", err)
                        continue
                    self.assertEqual((status, err), (0, ""))
                    _, [expected], _ = priced_jsonl(as_csv([priced_as]))
                    self.assertEqual(doc["result"], expected)
                    self.assertEqual(doc["set"], changes)

    def test_without_file_a_claim_from_standard_input_unless_it_has_none(self):
        rows = claim_rows()
        one = as_csv([rows[4]]).encode()
        _, [expected], _ = priced_jsonl(as_csv([dict(rows[4], age="70")]))
        _, [blank], _ = priced_jsonl(as_csv([{"age": "70"}]))
        status, doc, err = explained_json("--set", "age=70", stdin=one)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual((doc["result"], doc["row"], doc["input"]), (expected, 1, "<stdin>"))
        status, doc, err = explained_json("--set", "age=70", "--row", "1", stdin=one)
        self.assertEqual((status, doc["result"]), (0, expected), err)
        # Nothing on standard input: from blanks, as from a terminal, which is not read.
        for status, out, err in (kvpay("explain", "--json", "--set", "age=70", stdin=b""),
                                 explained_from_a_terminal("--json", "--set", "age=70")):
            self.assertEqual((status, err), (0, b"" if isinstance(err, bytes) else ""))
            doc = json.loads(out)
            self.assertEqual((doc["result"], doc["input"]), (blank, None))
        status, out, err = explained_from_a_terminal("--set", "age=1", "--row", "2")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("give FILE", err)
        self.assertTrue(err.endswith("Try 'kvpay explain --help'.\n"), err)

    def test_a_claim_from_blanks_prices_as_a_row_of_only_those_values(self):
        cases = [
            {"age": "70", "day_count": "12"},
            {"day_count": "3", "age": "40", "group_code": "100", "blend_indicator": "4", "claim_date": "20240315",
             "provider_effective_date": "20240101", "wage_index_effective_date": "20240101",
             "area_index": "1", "treatment_count": "0", "facility_rate": "0", "facility_ratio": "0",
             "cost_ratio": "0.5", "charges": "0"},
            {"id": "what-if", "day_count": "5"},
        ]
        for values in cases:
            _, [expected], _ = priced_jsonl(as_csv([values]))
            sets = [a for column, value in values.items() for a in ("--set", f"{column}={value}")]
            status, doc, err = explained_json(*sets)
            self.assertEqual((status, err), (0, ""), values)
            self.assertEqual(doc["result"], expected, values)
            self.assertEqual((doc["input"], doc["line"], doc["row"]), (None, None, None))
            status, text, _ = explained(*sets)
            self.assertEqual(status, 0)
            self.assertTrue(text.startswith("Claim" + (" what-if" if "id" in values else "") + ": blanks, with "
                                            + ", ".join(f"{c}={v}" for c, v in values.items()) + "\n"), text)

    def test_a_value_its_field_cannot_hold_has_the_error_of_an_input_row(self):
        cases = [("age", "7x"), ("charges", "12.345"), ("charges", "10000000.00"), ("day_count", "-3"),
                 ("claim_date", "2024-02-30"), ("codes", "A;B;C;D;E;F;G;H;I"), ("status_code", "ABC"),
                 ("region_code", "\u00e9")]
        for column, value in cases:
            _, [row], _ = priced_jsonl(as_csv([{column: value}]))
            status, out, err = explained("--set", f"{column}={value}", example("claims.csv"))
            self.assertEqual((status, out), (2, ""), column)
            self.assertEqual(err, f"kvpay explain: --set {row['error']}\nTry 'kvpay explain --help'.\n")

    def test_bad_choices_are_usage_errors(self):
        claims = example("claims.csv")
        cases = [
            (["--set", "age"], "expected COLUMN=VALUE"),
            (["--set", "bogus=1", claims], "'bogus' is no claim column"),
            (["--set", "age=1", "--set", "age=2", claims], "age is set twice"),
            (["--row", "0", claims], "--row: '0' is not a row number"),
            (["--row", "3,x", claims], "--row: 'x' is not a row number"),
            (["--row", "99999999999999999999999", claims], "is not a row number"),
        ]
        for options, message in cases:
            status, out, err = explained(*options)
            self.assertEqual((status, out), (2, ""), options)
            self.assertIn(message, err, options)
            self.assertIn("Try 'kvpay explain --help'", err, options)


if __name__ == "__main__":
    main(__doc__.splitlines()[0], verbosity=1)
