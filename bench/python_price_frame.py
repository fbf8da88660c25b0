#!/usr/bin/env python3
"""Claims per second of price_frame() (figures "scaled" and "decimal")
beside `kvpay price` on the same claims as a CSV file, and price_many(),
all on every core, in one run.

  PYTHONPATH=build/python /usr/bin/python3 bench/python_price_frame.py \\
      [--rows N] [--kvpay build/tools/kvpay/kvpay]

The claims come from the tool's generator (tests/tools/gen_claims.py, the
same seed each time); the frame is read with pandas (dtype=str) and the
dicts with csv.DictReader before anything is timed. price_frame is also
timed by its stages: the tool's text of each value, the formats library's
pricing of those values into records, and reading the records into typed
columns. Each figure is one
run: on a machine others load, compare the ratios of one run.
"""

import argparse
import csv
import os
import subprocess
import sys
import tempfile
import time

import pandas as pd

import kvpay
from kvpay import _frame

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, os.pardir, "tests", "tools", "gen_claims.py")
TOOL = os.path.join(HERE, os.pardir, "build", "tools", "kvpay", "kvpay")


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def stages(frame):
    """Seconds of each stage of price_frame(frame, figures="scaled")."""
    pricer = kvpay._frame_pricer
    took = {}
    took["the frame's text (tool's text of each value)"], text = timed(
        lambda: pricer._claims_columns(pd, frame, None, _frame.RowErrors()))
    took["pricing it (its cells, formats library)"], (data, _) = timed(
        lambda: pricer._records(pd, text, len(frame), 0))
    took["the priced records to typed columns"], _ = timed(
        lambda: kvpay._typing.frame(pd, kvpay._typing.read_records(pd, data), "scaled"))
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--kvpay", default=TOOL, help="the tool (default: the build's)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "claims.csv")
        with open(path, "w") as f:
            subprocess.run([sys.executable, GENERATOR, "--rows", str(args.rows), "--seed", "1"],
                           check=True, stdout=f)
        frame = pd.read_csv(path, dtype=str)
        with open(path, newline="") as f:
            claims = list(csv.DictReader(f))
        output = os.path.join(work, "priced.csv")
        figures = [
            ("kvpay price, CSV file to CSV file",
             timed(lambda: subprocess.run([args.kvpay, "price", "--quiet", path, "-o", output],
                                          check=True))[0]),
            ('price_frame(figures="scaled")',
             timed(lambda: kvpay.price_frame(frame, figures="scaled"))[0]),
            ('price_frame(figures="decimal")',
             timed(lambda: kvpay.price_frame(frame, figures="decimal"))[0]),
            ("price_many() (dicts of Decimals)", timed(lambda: kvpay.price_many(claims))[0]),
        ]
        parts = stages(frame)
    print("%d claims, %d cores, one run, Python %s, pandas %s"
          % (args.rows, os.cpu_count(), sys.version.split()[0], pd.__version__))
    tool = figures[0][1]
    for name, seconds in figures:
        print("  %-36s %7.2f s %10.0f claims/s  %5.1fx the tool's time"
              % (name, seconds, args.rows / seconds, seconds / tool))
    print('  price_frame(figures="scaled") by stage:')
    for name, seconds in parts.items():
        print("    %-34s %7.2f s" % (name, seconds))


if __name__ == "__main__":
    main()
