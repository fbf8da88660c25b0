#!/usr/bin/env python3
"""Writes, or checks, the example claim files and their expected outputs.

The example claims are the hand-checked claims marked as examples in
tests/cases/hand_checked.csv. From them this script makes
  claims.csv             the claims as CSV
  claims.jsonl           the same claims as JSON Lines
  claims.dat             the same claims as raw records
  claims.expected.csv    what `kvpay price claims.csv` must print
  claims.expected.jsonl  what `kvpay price claims.jsonl` must print
  claims.expected.dat    what `kvpay price claims.dat` must print
The figures come from the independent reference (tests/oracle/reference.py),
and the reference must first reproduce the figures worked out by hand.

  make_examples.py --library libkvpay.so --write   # regenerate the files
  make_examples.py --library libkvpay.so --check   # fail if any file differs
"""

import argparse
import csv
import io
import os
import sys

import claim_files as C

sys.path.insert(0, os.path.join(C.HERE, "..", "cases"))
import hand_checked as H  # noqa: E402

EXAMPLES = os.path.join(C.HERE, "..", "..", "examples")


def claims_csv(cases):
    """The example claims as CSV: the id, then the input columns."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(cases[0].inputs)
    writer.writerows(list(case.inputs.values()) for case in cases)
    return out.getvalue()


def build(library):
    cases = [case for case in H.cases() if case.example]
    outcomes = C.Outcomes(library)
    problems = []
    files = {"claims.csv": claims_csv(cases), "claims.jsonl": "", "claims.dat": b"",
             "claims.expected.dat": b""}
    csv_rows, jsonl_out = [], ""
    for case in cases:
        row = case.inputs
        claim, provider, wage = C.records(row)
        result, payment = C.price(claim, provider, wage)
        files["claims.jsonl"] += C.jsonl_line(row)
        files["claims.dat"] += claim + provider + wage + b"\n"
        files["claims.expected.dat"] += result + payment + b"\n"
        csv_row = C.csv_output_row(row["id"], result, payment, outcomes)
        csv_rows.append(csv_row)
        jsonl_out += C.jsonl_output_row(row["id"], result, payment, outcomes)
        problems += H.differences(case, dict(zip(C.OUTPUT_HEADER, csv_row)))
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
        print(f"examples/{name} differs from what the hand-checked claims and the reference"
              " give;"
              " run tests/tools/make_examples.py --write", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
