#!/usr/bin/env python3
"""Generates claims for benchmarks and tests of the kvpay tool.

  gen_claims.py --rows 1000000 --seed 1 > claims.csv
  gen_claims.py --rows 5000 --format jsonl --bad-rows 0.01 > claims.jsonl
  gen_claims.py --rows 200000 --format records > claims.dat

The claims mix every outcome: plain and outlier stays, long stays, all
blends, code categories, and a few claims the routine rejects. With
--bad-rows a share of the rows cannot be read (a bad number, a wrong number
of CSV fields, invalid JSON, a records line cut short), for tests of row
errors. The same seed always
gives the same file.
"""

import argparse
import json
import os
import random
import sys

COLUMNS = ["id", "claim_date", "status_code", "age", "group_code", "day_count",
           "outlier_indicator", "first_day_code", "treatment_count", "charges", "codes",
           "second_codes", "provider_effective_date", "region_code", "exclusion_indicator",
           "first_day_indicator", "blend_indicator", "facility_rate", "region_factor",
           "facility_ratio", "cost_ratio", "site_code", "wage_index_effective_date",
           "area_index"]
TEXT = {"claim_date", "status_code", "group_code", "outlier_indicator", "first_day_code",
        "provider_effective_date", "region_code", "exclusion_indicator",
        "first_day_indicator", "blend_indicator", "site_code", "wage_index_effective_date"}

# Codes of several secondary-code categories, and some that select none.
CODES = ["317", "3180", "2860", "51900", "V440", "63630", "5845", "40301", "V451", "1400",
         "22381", "25002", "260", "3071", "0380", "2910", "3910", "44024", "49121", "V4611",
         "56960", "V441", "6960", "73000", "9654", "9680", "2900", "2939", "30789", "4019",
         "7820", "V5861", "486", "42731"]
SECOND_CODES = ["9221", "9225", "9925", "8856", "3893"]
GROUPS = ["012", "023", "424", "425", "426", "427", "428", "429", "430", "431", "432",
          "433", "521", "522", "523"]


def scaled(units, decimals):
    """units as a decimal with that many decimals: scaled(125, 2) is "1.25"."""
    whole, fraction = divmod(units, 10 ** decimals)
    return f"{whole}.{fraction:0{decimals}d}"


def money(rng, high):
    return scaled(rng.randrange(0, high * 100), 2)


def claim(rng, number):
    r = rng.random
    row = {
        "id": str(number),
        "claim_date": f"2024{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}",
        "status_code": "30" if r() < 0.3 else "01",
        "age": str(rng.randint(1, 99) if r() > 0.002 else 0),
        "group_code": rng.choice(GROUPS) if r() < 0.5 else f"{rng.randint(1, 579):03d}",
        "day_count": str(rng.choice([rng.randint(1, 9), rng.randint(10, 21), rng.randint(22, 60)])
                         if r() > 0.002 else 0),
        "outlier_indicator": "Y" if r() < 0.5 else "N",
        "first_day_code": "D" if r() < 0.1 else "",
        "treatment_count": str(rng.randint(0, 5)),
        "charges": money(rng, 120000),
        "codes": ";".join(rng.sample(CODES, rng.randint(0, 8))),
        "second_codes": ";".join(rng.sample(SECOND_CODES, rng.randint(0, 2))),
        "provider_effective_date": "20230101",
        "region_code": rng.choice(["02", "12", "05", ""]),
        "exclusion_indicator": "Y" if r() < 0.005 else "N",
        "first_day_indicator": "Y" if r() < 0.3 else "N",
        "blend_indicator": rng.choice("1234") if r() > 0.002 else "5",
        "facility_rate": money(rng, 10000),
        "region_factor": scaled(rng.randint(800, 1300), 3),
        "facility_ratio": scaled(rng.randint(0, 20000), 4),
        "cost_ratio": scaled(rng.randint(100, 1000), 3),
        "site_code": "" if r() < 0.4 else f"{rng.randint(1, 999):03d}",
        "wage_index_effective_date": "20230101",
        "area_index": ("-" if r() < 0.01 else "") + scaled(rng.randint(5000, 15000), 4),
    }
    return row


def spoil(rng, row, fmt):
    """A row that cannot be read; returns the line to write instead."""
    kind = rng.randrange(3)
    if fmt == "records":
        return records_line(row)[:-2] + "\n"
    if kind == 0:
        row = dict(row, charges="12x.50")
    elif kind == 1:
        row = dict(row, age="-4")
    elif fmt == "csv":
        return csv_line(row).rstrip("\n") + ",extra\n"
    else:
        return jsonl_line(row)[:-3] + "\n"
    return LINES[fmt](row)


def csv_field(value):
    if any(c in value for c in ',"\r\n'):
        return '"' + value.replace('"', '""') + '"'
    return value


def csv_line(row):
    return ",".join(csv_field(row[c]) for c in COLUMNS) + "\n"


def jsonl_line(row):
    parts = []
    for c in COLUMNS:
        v = row[c]
        if v == "":
            continue
        if c in ("codes", "second_codes"):
            parts.append(f'"{c}":' + json.dumps(v.split(";")))
        elif c in TEXT or c == "id":
            parts.append(f'"{c}":' + json.dumps(v))
        else:
            parts.append(f'"{c}":{v}')
    return "{" + ",".join(parts) + "}\n"


def records_line(row):
    """The claim's three input records as one line, as a host passes them
    (the layout from claim_files, which is done independently of the tool)."""
    if "claim_files" not in sys.modules:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import claim_files

    claim, provider, wage = claim_files.records(row)
    return (claim + provider + wage).decode("ascii") + "\n"


LINES = {"csv": csv_line, "jsonl": jsonl_line, "records": records_line}


def rows_count(text):
    """A number of rows: a whole number, 0 or more."""
    try:
        rows = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number") from None
    if rows < 0:
        raise argparse.ArgumentTypeError(f"{rows} is negative; give 0 or more rows")
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=rows_count, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--format", choices=sorted(LINES), default="csv")
    parser.add_argument("--bad-rows", type=float, default=0.0,
                        help="share of rows that cannot be read (0 to 1)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    out = sys.stdout
    if args.format == "csv":
        out.write(",".join(COLUMNS) + "\n")
    line = LINES[args.format]
    chunk = []
    for n in range(1, args.rows + 1):
        row = claim(rng, n)
        chunk.append(spoil(rng, row, args.format) if rng.random() < args.bad_rows else line(row))
        if len(chunk) == 10000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))


if __name__ == "__main__":
    main()
