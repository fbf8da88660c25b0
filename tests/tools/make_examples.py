#!/usr/bin/env python3
"""Writes, or checks, the example claim files and their expected outputs.

examples/claims.csv is written by hand. From it this script makes
  claims.jsonl           the same claims as JSON Lines
  claims.dat             the same claims as raw records
  claims.expected.csv    what `kvpay price claims.csv` must print
  claims.expected.jsonl  what `kvpay price claims.jsonl` must print
  claims.expected.dat    what `kvpay price claims.dat` must print
The figures come from the independent reference (tests/oracle/reference.py),
and the reference must first reproduce the figures worked out by hand below.

  make_examples.py --library libkvpay.so --write   # regenerate the files
  make_examples.py --library libkvpay.so --check   # fail if any file differs
"""

import argparse
import os
import sys

import claim_files as C

EXAMPLES = os.path.join(C.HERE, "..", "..", "examples")

# Figures worked out by hand from the calculation rules (area index 1.0000,
# region factor 1.000, standard day rate 595.09, first-day factor 1.19
# unless the claim says otherwise). Each is checked against the reference
# before any file is written.
HAND_CHECKED = {
    # 708.16 (595.09 x 1.19 = 708.1571)
    "neutral-1d": {"stay_payment": "708.16"},
    # 708.16 + 666.50 + 642.70
    "neutral-3d": {"stay_payment": "2017.36", "day_rate": "595.09"},
    "neutral-21d": {"stay_payment": "12621.88"},
    # 12,621.88 + 595.09 x 0.92 x 4 (2,189.9312)
    "neutral-25d": {"stay_payment": "14811.81"},
    # threshold 6,200.00 + 2,017.36; cost 20,000.00 x 0.500; 1,782.64 / 3 =
    # 594.21 a day; 3 x 594.21 x 0.8 = 1,426.104
    "outlier-3d": {"return_code": "02", "outlier_threshold": "8217.36",
                   "estimated_cost": "10000.00", "cost_over_threshold": "1782.64",
                   "excess_per_day": "594.21", "outlier_payment": "1426.10",
                   "total_payment": "3443.46"},
    # 10,361.38 / 12 = 863.45; 9 x 863.45 x 0.8 + 3 x 863.45 x 0.6
    "outlier-12d": {"return_code": "02", "stay_payment": "7438.62",
                    "outlier_threshold": "13638.62", "estimated_cost": "24000.00",
                    "cost_over_threshold": "10361.38", "excess_per_day": "863.45",
                    "outlier_payment": "7771.05"},
    # 16,434.72 x 0.500 = 8,217.36, exactly the threshold
    "outlier-at-threshold": {"return_code": "00", "estimated_cost": "8217.36",
                             "cost_over_threshold": "0.00", "outlier_payment": "0.00"},
    "outlier-cent-below": {"return_code": "00", "estimated_cost": "8217.35",
                           "outlier_payment": "0.00", "excess_per_day": "0.00"},
    "outlier-status-30-Y": {"return_code": "02", "outlier_payment": "1426.10"},
    # 595.09 x 1.04 x 1.07 x 1.05 x 1.17 = 813.53; x 1.05 = 854.21;
    # increment 40.68; first pass 2,757.86, second 137.90
    "factors-3d": {"secondary_factor": "1.04000", "age_factor": "1.07",
                   "group_factor": "1.05", "site_factor": "1.17", "ratio_factor": "1.05",
                   "day_rate": "854.21", "stay_payment": "2757.86",
                   "ratio_stay_payment": "137.90", "total_payment": "2895.76"},
    "factors-25d": {"stay_payment": "20248.73", "ratio_stay_payment": "1012.52",
                    "total_payment": "21261.25"},
    # Stay 2,017.36, treatments 2 x 256.20, threshold 8,729.76, excess
    # 1,270.24 / 3 = 423.41 a day, outlier 3 x 423.41 x 0.8 = 1,016.184;
    # total 3,545.94; facility rate 5,000.00.
    "blend-1": {"stay_payment": "504.34", "facility_portion": "3750.00",
                "treatment_payment": "128.10", "outlier_payment": "254.05",
                "total_payment": "3545.94", "blended_total_payment": "4636.49"},
    "blend-2": {"stay_payment": "1008.68", "facility_portion": "2500.00",
                "treatment_payment": "256.20", "outlier_payment": "508.09",
                "blended_total_payment": "4272.97"},
    "blend-3": {"stay_payment": "1513.02", "facility_portion": "1250.00",
                "treatment_payment": "384.30", "outlier_payment": "762.14",
                "blended_total_payment": "3909.46"},
    "blend-4": {"stay_payment": "2017.36", "facility_portion": "0.00",
                "treatment_payment": "512.40", "outlier_payment": "1016.18",
                "blended_total_payment": "3545.94", "total_payment": "3545.94"},
    "area-0.85": {"base_index_portion": "382.73362", "area_base_rate": "527.55",
                  "treatment_payment": "454.24"},
    "area-negative": {"area_index": "1.0234", "base_index_portion": "460.81128",
                      "area_base_rate": "605.63", "treatment_payment": "136.04"},
    "area-1.2345": {"area_base_rate": "700.68", "treatment_payment": "301.66"},
    "region-02": {"region_factor": "1.250", "base_region_portion": "181.01894"},
    "region-22": {"region_factor": "1.000"},
    "group-principal-2939": {"group_factor": "1.05"},
    "group-424": {"group_factor": "1.22"},
    "group-523": {"group_factor": "0.88"},
    "first-day-Y": {"first_day_factor": "1.31"},
    "first-day-Y-code-D": {"first_day_factor": "1.19"},
    "age-45": {"age_factor": "1.01"},
    "age-80": {"age_factor": "1.17"},
    # 1.04 x 1.13 = 1.1752; x 1.11 = 1.304472 -> 1.3045
    "codes-C1-C2-C4": {"secondary_factor": "1.30450"},
    "codes-C6-both-lists": {"secondary_factor": "1.07000"},
    "codes-C6-first-list-only": {"secondary_factor": "1.00000"},
    # 1.05, then 1.0815, then 1.200465 -> 1.2005
    "codes-C7-C11-C12": {"secondary_factor": "1.20050"},
    "codes-eight-categories": {"secondary_factor": "2.43160"},
    "ratio-9.9999": {"ratio_factor": "3.44"},
    "site-blank": {"site_factor": "1.17"},
    "reject-53-excluded": {"return_code": "53"},
    "reject-53-before-57": {"return_code": "53"},
    "reject-54-group-004": {"return_code": "54"},
    "reject-55-provider-date": {"return_code": "55"},
    "reject-55-area-index-date": {"return_code": "55"},
    "reject-56-zero-days": {"return_code": "56"},
    "reject-56-no-days": {"return_code": "56"},
    "reject-57-age-0": {"return_code": "57"},
    "reject-58-blend-5": {"return_code": "58"},
    "reject-59-no-treatment-count": {"return_code": "59"},
    "reject-59-no-facility-rate": {"return_code": "59"},
    "reject-61-99999-days": {"return_code": "61"},
}


def build(library):
    rows = C.read_csv(os.path.join(EXAMPLES, "claims.csv"))
    outcomes = C.Outcomes(library)
    problems = []
    files = {"claims.jsonl": "", "claims.dat": b"", "claims.expected.dat": b""}
    csv_rows, jsonl_out = [], ""
    for row in rows:
        claim, provider, wage = C.records(row)
        result, payment = C.price(claim, provider, wage)
        files["claims.jsonl"] += C.jsonl_line(row)
        files["claims.dat"] += claim + provider + wage + b"\n"
        files["claims.expected.dat"] += result + payment + b"\n"
        csv_row = C.csv_output_row(row["id"], result, payment, outcomes)
        csv_rows.append(csv_row)
        jsonl_out += C.jsonl_output_row(row["id"], result, payment, outcomes)

        reported = dict(zip(C.OUTPUT_HEADER, csv_row))
        for column, value in HAND_CHECKED.get(row["id"], {}).items():
            if reported[column] != value:
                problems.append(f"{row['id']}: {column} is {reported[column]!r}, worked out {value!r}")
    unchecked = set(HAND_CHECKED) - {r["id"] for r in rows}
    problems += [f"{name}: no such claim in claims.csv" for name in sorted(unchecked)]
    files["claims.expected.csv"] = C.csv_text(csv_rows)
    files["claims.expected.jsonl"] = jsonl_out
    return files, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True, help="the shared libkvpay (outcome texts)")
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    args = parser.parse_args()

    files, problems = build(args.library)
    for p in problems:
        print("reference disagrees with the worked figure:", p, file=sys.stderr)
    if problems:
        return 1
    stale = []
    for name, content in files.items():
        data = content.encode("utf-8") if isinstance(content, str) else content
        path = os.path.join(EXAMPLES, name)
        if args.write:
            with open(path, "wb") as f:
                f.write(data)
        else:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
    for name in stale:
        print(f"examples/{name} differs from what claims.csv and the reference give;"
              " run tests/tools/make_examples.py --write", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
