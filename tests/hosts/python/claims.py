"""The claims of tests/hosts/claims.csv, as rows of named fields."""
import csv
import os

CLAIMS_CSV = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "claims.csv")


def rows(path=CLAIMS_CSV):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def by_id(row_id):
    return next(r for r in rows() if r["id"] == row_id)
