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

from cli_support import TempDir, example, kvpay, main, read


def explained(*args):
    status, out, err = kvpay("explain", *args)
    return status, out.decode(), err


def explained_json(*args):
    status, out, err = kvpay("explain", "--json", *args)
    return status, json.loads(out) if out else None, err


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
        self.assertIn(f"kvpay: {claims}:4: age: '4x' is not a decimal number", err)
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
            (["--set", "age=1", "--row", "2"], "give FILE"),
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
