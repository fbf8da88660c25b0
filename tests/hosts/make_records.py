"""Writes a file of raw claim records (the claim, provider and area index
records per line) from a CSV file of named fields, through kvpay.encode.

Usage: make_records.py CLAIMS.csv OUT.dat [--bad-lines]
--bad-lines puts a line one byte short and one a byte long after the first
claim, to see that hosts keep every line in its place, and ends the second
claim's line with CR LF.
"""
import argparse
import csv

import kvpay


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("claims")
    parser.add_argument("out")
    parser.add_argument("--bad-lines", action="store_true")
    args = parser.parse_args()
    with open(args.claims, newline="") as f:
        lines = [b"".join(kvpay.encode(row)) for row in csv.DictReader(f)]
    if args.bad_lines:
        lines[1] += b"\r"
        lines[1:1] = [lines[0][:-1], lines[0] + b" "]
    with open(args.out, "wb") as out:
        out.write(b"".join(line + b"\n" for line in lines))


if __name__ == "__main__":
    main()
