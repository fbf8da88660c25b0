#!/usr/bin/env python3
"""Claims per second of kvpay.dask.price() on a local Dask cluster of one
worker process and of several, in one run.

  PYTHONPATH=build/python /usr/bin/python3 bench/python_dask.py \\
      [--rows N] [--partitions P] [--workers W] [--jobs J] [--figures F]

The claims come from the tool's generator (tests/tools/gen_claims.py, the
same seed each time), written as one CSV file per partition. Each cluster
(W worker processes of one thread, then one) reads the files and prices
them, the priced partitions kept in its workers (persist), so the figure is
reading and pricing, not carrying the results back. jobs: the formats
library's threads in each partition (0: one per core).
"""

import argparse
import itertools
import os
import subprocess
import sys
import tempfile
import time

import dask.dataframe as dd
import distributed

import kvpay.dask

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, os.pardir, "tests", "tools", "gen_claims.py")


def write_partitions(folder, rows, partitions):
    """The generated claims as `partitions` CSV files of about equal rows,
    written a line at a time (so that millions of claims are never held)."""
    whole = os.path.join(folder, "claims.csv")
    with open(whole, "w") as f:
        subprocess.run([sys.executable, GENERATOR, "--rows", str(rows), "--seed", "1"],
                       check=True, stdout=f)
    paths = [os.path.join(folder, "claims-%02d.csv" % n) for n in range(partitions)]
    with open(whole) as claims:
        header = next(claims)
        for n, path in enumerate(paths):
            with open(path, "w") as part:
                part.write(header)
                part.writelines(itertools.islice(claims, (n + 1) * rows // partitions
                                                 - n * rows // partitions))
    os.unlink(whole)
    return paths


def seconds_on(workers, paths, options):
    """Seconds to read and price every file on a cluster of workers."""
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        claims = dd.read_csv(paths, dtype=str, blocksize=None)
        priced = kvpay.dask.price(claims, **options)
        start = time.perf_counter()
        kept = client.persist(priced)
        distributed.wait(kept)
        seconds = time.perf_counter() - start
        if len(kept) != sum(1 for p in paths for _ in open(p)) - len(paths):
            raise SystemExit("python_dask: the priced rows are not one for each claim")
        return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=2000000)
    parser.add_argument("--partitions", type=int, default=16)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--jobs", type=int, default=1, help="threads a partition; 0: per core")
    parser.add_argument("--figures", default="scaled", choices=("scaled", "decimal", "float"))
    args = parser.parse_args()

    options = dict(figures=args.figures, jobs=args.jobs)
    with tempfile.TemporaryDirectory() as folder:
        paths = write_partitions(folder, args.rows, args.partitions)
        figures = [(workers, seconds_on(workers, paths, options))
                   for workers in (args.workers, 1)]
    print("%d claims in %d partitions, figures %s, jobs %s a partition, %d cores"
          % (args.rows, args.partitions, args.figures, args.jobs or "per core", os.cpu_count()))
    for workers, seconds in figures:
        print("  %2d worker process%s %10.0f claims/s  (%.2f s)"
              % (workers, "es" if workers > 1 else "  ", args.rows / seconds, seconds))
    print("  %d processes / 1: %.2fx" % (args.workers, figures[1][1] / figures[0][1]))


if __name__ == "__main__":
    main()
