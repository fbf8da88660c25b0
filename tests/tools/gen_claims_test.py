#!/usr/bin/env python3
"""Tests of the claim generator run as the documentation shows it, as an
executable of its own.

  gen_claims_test.py tests/tools/gen_claims.py build/tools/kvpay/kvpay
"""

import csv
import io
import os
import subprocess
import sys
import unittest

GENERATOR = None  # set by the command line
KVPAY = None


def generate(*args):
    """Runs the generator itself (its shebang); returns (status, stdout, stderr)."""
    run = subprocess.run([GENERATOR, *args], capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


class Generator(unittest.TestCase):
    def test_it_is_an_executable_script(self):
        self.assertTrue(os.access(GENERATOR, os.X_OK), GENERATOR + " is not executable")
        with open(GENERATOR, encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith("#!"), "no #! line")

    def test_rows_gives_that_many_claims(self):
        for rows in (0, 1, 37):
            with self.subTest(rows=rows):
                status, out, err = generate("--rows", str(rows), "--seed", "2")
                self.assertEqual((status, err), (0, ""))
                claims = list(csv.DictReader(io.StringIO(out)))
                self.assertEqual([c["id"] for c in claims], [str(n + 1) for n in range(rows)])

    def test_a_count_that_is_not_zero_or_more_is_refused(self):
        for rows in ("-5", "-1", "ten", "1.5", ""):
            with self.subTest(rows=rows):
                status, out, err = generate("--rows", rows)
                self.assertEqual((status, out), (2, ""))
                self.assertIn("--rows", err)

    def test_records_are_the_claims_of_the_csv(self):
        # The same seed gives the same claims in every format: the tool
        # prices the records lines as it prices the CSV rows (records carry
        # no id), and a bad row is a line of another length.
        status, rows, err = generate("--rows", "300", "--seed", "4")
        self.assertEqual((status, err), (0, ""))
        status, records, err = generate("--rows", "300", "--seed", "4", "--format", "records")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual({len(line) for line in records.splitlines()}, {324})

        def priced(text, fmt):
            run = subprocess.run([KVPAY, "price", "-q", "--input-format", fmt,
                                  "--output-format", "csv", "-"],
                                 input=text, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            return [line.split(",", 1)[1] for line in run.stdout.splitlines()[1:]]

        self.assertEqual(priced(records, "records"), priced(rows, "csv"))

        status, spoilt, err = generate("--rows", "300", "--seed", "4", "--format", "records",
                                       "--bad-rows", "0.5")
        lengths = [len(line) for line in spoilt.splitlines()]
        self.assertEqual((status, len(lengths)), (0, 300))
        self.assertTrue(0 < lengths.count(323) < 300, lengths)
        self.assertEqual(set(lengths), {323, 324})


if __name__ == "__main__":
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    KVPAY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
