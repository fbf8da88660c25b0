#!/usr/bin/env python3
"""End-to-end tests of `kvpay explain --sweep COLUMN=FROM..TO[:STEP]` (or a
list of values): the one claim priced at every value, each point the row
`kvpay price` writes for that claim with the value set; the values stepped
exactly; clear usage errors for what cannot be swept.

  explain_sweep_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                            --generator tests/tools/gen_claims.py
"""

import csv
import io
import json
from decimal import Decimal

from cli_support import TempDir, example, kvpay, main, read


def claim(claim_id):
    rows = csv.DictReader(io.StringIO(read(example("claims.csv")).decode()))
    return next(r for r in rows if r["id"] == claim_id)


def swept(*args, stdin=b""):
    status, out, err = kvpay("explain", *args, stdin=stdin)
    return status, out.decode(), err


def priced_with(row, column, values):
    """price's CSV lines for row with column set to each value, in order."""
    text = io.StringIO()
    writer = csv.DictWriter(text, fieldnames=list(row), lineterminator="\n")
    writer.writeheader()
    writer.writerows([{**row, column: v} for v in values])
    status, out, err = kvpay("price", "-q", "--input-format", "csv", "-", stdin=text.getvalue().encode())
    assert (status, err) == (0, ""), err
    return out.decode().splitlines()


def split_sweep(text):
    """(header after the value's column, [(value, rest of the line)]) of a CSV sweep."""
    lines = text.splitlines()
    header = lines[0].split(",", 1)
    return header, [tuple(line.split(",", 1)) for line in lines[1:]]


class EveryPointIsThePricedClaim(TempDir):
    # (claim, COLUMN=..., column of the figure that must bend within the range)
    CASES = [
        ("outlier-3d", "day_count=1..60", "stay_payment"),  # the stay's factor steps, day 21 and beyond
        ("factors-25d", "day_count=18..30:2", "stay_payment"),
        ("outlier-3d", "charges=16430.00..16440.00:0.01", "return_code"),  # the outlier threshold
        ("outlier-3d", "age=30..90:5", "age_factor"),
        ("outlier-3d", "treatment_count=0..12:3", "treatment_payment"),
        ("factors-25d", "facility_ratio=0..1:0.125", "ratio_factor"),
        ("outlier-3d", "area_index=-1.5..1.5:0.25", "area_index"),
        ("blend-2", "day_count=5,1,30,22", "blended_total_payment"),
    ]

    def test_each_value_gives_the_row_price_writes_with_that_value_set(self):
        for claim_id, swept_range, bending in self.CASES:
            with self.subTest(claim=claim_id, sweep=swept_range):
                column = swept_range.split("=")[0]
                status, out, err = swept("--id", claim_id, "--sweep", swept_range, example("claims.csv"))
                self.assertEqual((status, err), (0, ""))
                header, points = split_sweep(out)
                values = [v for v, _ in points]
                priced = priced_with(claim(claim_id), column, values)
                self.assertEqual(header[1], priced[0])
                self.assertEqual([rest for _, rest in points], priced[1:])
                figures = [dict(zip(priced[0].split(","), line.split(","))) for line in priced[1:]]
                self.assertGreater(len({f[bending] for f in figures}), 1, "the range shows no change")

    def test_json_maps_each_value_to_the_row_price_writes(self):
        row = claim("outlier-3d")
        status, out, err = swept("--json", "--id", "outlier-3d", "--sweep", "day_count=19..23",
                                 example("claims.csv"))
        self.assertEqual((status, err), (0, ""))
        doc = json.loads(out)
        self.assertEqual(doc["column"], "day_count")
        self.assertEqual(list(doc["points"]), ["19", "20", "21", "22", "23"])
        text = io.StringIO()
        writer = csv.DictWriter(text, fieldnames=list(row), lineterminator="\n")
        writer.writeheader()
        writer.writerows([{**row, "day_count": v} for v in doc["points"]])
        status, priced, err = kvpay("price", "-q", "--output-format", "jsonl", "--input-format", "csv", "-",
                                    stdin=text.getvalue().encode())
        self.assertEqual([json.loads(line) for line in priced.decode().splitlines()], list(doc["points"].values()))

    def test_values_are_stepped_exactly_at_the_finest_scale(self):
        cases = [
            ("facility_ratio=0.9..1.1:0.05", ["0.90", "0.95", "1.00", "1.05", "1.10"]),
            ("charges=0.1..0.3:0.1", ["0.1", "0.2", "0.3"]),  # no 0.30000000000000004
            ("area_index=-0.2..0.2:.1", ["-0.2", "-0.1", "0.0", "0.1", "0.2"]),
            ("day_count=1..10:4", ["1", "5", "9"]),  # TO is not reached by a step
            ("charges=1..1", ["1"]),
            ("age=7", ["7"]),
        ]
        for swept_range, values in cases:
            with self.subTest(sweep=swept_range):
                status, out, err = swept("--id", "outlier-3d", "--sweep", swept_range, example("claims.csv"))
                self.assertEqual((status, err), (0, ""))
                self.assertEqual([v for v, _ in split_sweep(out)[1]], values)

    def test_the_largest_sweep_has_ten_thousand_points(self):
        status, out, err = swept("--id", "outlier-3d", "--sweep", "charges=0.01..100.00:0.01", example("claims.csv"))
        self.assertEqual((status, err), (0, ""))
        points = split_sweep(out)[1]
        self.assertEqual(len(points), 10000)
        self.assertEqual([Decimal(v) for v, _ in points], [Decimal(i).scaleb(-2) for i in range(1, 10001)])

    def test_a_value_column_named_as_an_output_column_is_input_name(self):
        status, out, _ = swept("--id", "outlier-3d", "--sweep", "region_factor=1.0,1.5", example("claims.csv"))
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("input_region_factor,id,return_code,"), out[:60])

    def test_the_claim_is_chosen_as_explain_chooses_it(self):
        claims = example("claims.csv")
        by_id = swept("--id", "outlier-3d", "--sweep", "age=40,70", claims)
        self.assertEqual(swept("--row", "5", "--sweep", "age=40,70", claims), by_id)
        self.assertEqual(swept("--line", "6", "--sweep", "age=40,70", claims), by_id)
        lines = read(claims).decode().splitlines(keepends=True)
        self.assertEqual(swept("--sweep", "age=40,70", stdin="".join([lines[0], lines[5]]).encode()), by_id)
        # --set is made first: the sweep prices the changed claim.
        status, out, _ = swept("--id", "outlier-3d", "--set", "charges=0", "--sweep", "age=40,70", claims)
        self.assertEqual(status, 0)
        self.assertEqual([rest for _, rest in split_sweep(out)[1]],
                         priced_with({**claim("outlier-3d"), "charges": "0"}, "age", ["40", "70"])[1:])
        # A row whose value of the swept column cannot be read is swept all the same.
        mended = self.write("claims.csv", "".join([lines[0], lines[5].replace(",40,", ",4x,", 1)]))
        self.assertEqual(swept("--sweep", "age=40,70", mended), by_id)

    def test_from_blanks_each_point_is_the_claim_of_blanks_with_that_value(self):
        status, out, err = swept("--json", "--sweep", "day_count=1..3")
        self.assertEqual((status, err), (0, ""))
        for value, row in json.loads(out)["points"].items():
            status, doc, _ = swept("--json", "--set", f"day_count={value}")
            self.assertEqual(row, json.loads(doc)["result"], value)


class WhatCannotBeSwept(TempDir):
    def test_each_problem_is_a_usage_error_saying_what_is_wrong(self):
        numeric = ("age, day_count, treatment_count, charges, facility_rate, region_factor, facility_ratio, "
                   "cost_ratio, area_index")
        cases = [
            ("day_count=1..5:0", "STEP '0' must be above 0"),
            ("day_count=1..5:-1", "STEP '-1' must be above 0"),
            ("day_count=5..1", "FROM '5' is above TO '1'"),
            ("day_count=a..5", "FROM 'a' is not a decimal number"),
            ("day_count=1..", "TO '' is not a decimal number"),
            ("day_count=1..5:x", "STEP 'x' is not a decimal number"),
            ("charges=1.." + "9" * 60, "TO '" + "9" * 40 + "...' is not a decimal number"),
            ("charges=0.0000000000000000001..1", "FROM '0.0000000000000000001' is not a decimal number"),
            ("day_count=1..10001", "10001 values; a sweep takes at most 10000"),
            ("charges=0..99999999999:0.0001", "more than 1000000000 values; a sweep takes at most 10000"),
            ("day_count=1..2:0.5", "day_count: '1.5' must be a whole number"),
            ("age=1000..1001", "age: '1000' is too large (at most 3 digits before the point)"),
            ("charges=-1..1", "charges: '-1' is negative; the field is unsigned"),
            ("day_count=3,4,3.0", "day_count: '3.0' is given twice"),
            ("day_count=3,,4", "day_count: an empty value leaves the field blank"),
            ("day_count=3,x", "day_count: 'x' is not a decimal number"),
            ("claim_date=20240101..20240105", "claim_date holds a date; a sweep takes a numeric column: " + numeric),
            ("group_code=100,200", "group_code holds text; a sweep takes a numeric column: " + numeric),
            ("codes=1", "codes holds codes; a sweep takes a numeric column: " + numeric),
            ("id=1..2", "'id' is no claim column; a sweep takes a numeric column: " + numeric),
            ("day_count", "'day_count': expected COLUMN=FROM..TO[:STEP] or COLUMN=V1,V2,..."),
        ]
        for swept_range, problem in cases:
            with self.subTest(sweep=swept_range):
                status, out, err = swept("--sweep", swept_range, example("claims.csv"))
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err, f"kvpay explain: --sweep {problem}\nTry 'kvpay explain --help'.\n")

    def test_one_claim_and_its_column_not_also_set(self):
        cases = [
            (["--row", "1,2"], "--sweep prices one claim; ask for one row"),
            (["--id", "a", "--id", "b"], "--sweep prices one claim; ask for one row"),
            (["--set", "day_count=4"], "--sweep day_count and --set day_count do not go together"),
        ]
        for options, problem in cases:
            with self.subTest(options=options):
                status, out, err = swept(*options, "--sweep", "day_count=1..3", example("claims.csv"))
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err, f"kvpay explain: {problem}\nTry 'kvpay explain --help'.\n")


if __name__ == "__main__":
    main(__doc__)
