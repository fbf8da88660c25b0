#!/usr/bin/env python3
"""Claims per second of the Python module: price() one by one, price_many()
(results as dicts of Decimals, as price() gives them, made in C by the
extension where it was built, and beside it the same read back in Python),
the formats library's
own pricing of the same claims as CSV text (no dicts), and price_file().

  PYTHONPATH=build/python bench/python_price_many.py [--rows N] [--runs R] [--jobs J]

The claims come from the tool's generator (tests/tools/gen_claims.py, the
same seed each time), read with csv.DictReader before anything is timed.
Each figure is the best of R runs.
"""

import argparse
import csv
import io
import os
import subprocess
import sys
import tempfile
import time

import kvpay
from kvpay import _many

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, os.pardir, "tests", "tools", "gen_claims.py")


def best(runs, work):
    """The shortest time of runs calls of work, in seconds."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=0, help="threads; 0: one per core")
    args = parser.parse_args()

    text = subprocess.run([sys.executable, GENERATOR, "--rows", str(args.rows), "--seed", "1"],
                          check=True, capture_output=True, text=True).stdout
    claims = list(csv.DictReader(io.StringIO(text)))
    one_by_one = claims[:min(len(claims), 20000)]
    pricer = _many.Pricer(kvpay._formats_lib, kvpay._INPUTS, kvpay._OUTPUTS,
                          kvpay.RETURN_CODES, 0)
    # The same with the claims' text and the results made in Python, as
    # where the extension is not built.
    in_python = _many.Pricer(kvpay._formats_lib, kvpay._INPUTS, kvpay._OUTPUTS,
                             kvpay.RETURN_CODES, 0, in_c=False)
    rows = _many.Claims(kvpay._INPUTS)
    csv_text = rows.text(claims, 0)[1]

    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "claims.csv")
        with open(path, "w") as f:
            f.write(text)
        figures = [
            ("price() one by one", len(one_by_one),
             best(args.runs, lambda: [kvpay.price(c) for c in one_by_one])),
            ("price_many()", len(claims),
             best(args.runs, lambda: kvpay.price_many(claims, jobs=args.jobs))),
            ("price_many(), claims and results in Python", len(claims),
             best(args.runs, lambda: in_python.many(claims, args.jobs))),
            ("formats library, CSV text to CSV text", len(claims),
             best(args.runs, lambda: pricer._price(csv_text, args.jobs))),
            ("price_file()", len(claims),
             best(args.runs, lambda: kvpay.price_file(path, os.path.join(work, "out.csv"),
                                                      jobs=args.jobs))),
        ]
    print("%d claims, jobs %s, %d cores, best of %d" % (len(claims), args.jobs or "per core",
                                                        os.cpu_count(), args.runs))
    for name, count, seconds in figures:
        print("  %-44s %10.0f claims/s  (%.2f us a claim)"
              % (name, count / seconds, seconds / count * 1e6))


if __name__ == "__main__":
    main()
