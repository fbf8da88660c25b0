#!/usr/bin/env python3
"""`-o FILE` is replaced only by a run that wrote every row: fatal errors,
signals at several moments and a write failure leave FILE as it was and no
temporary file beside it, and stderr says why the run stopped and after how
many rows.

  output_file_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                      --generator tests/tools/gen_claims.py
"""

import os
import re
import resource
import signal
import stat
import subprocess
import sys
import time
import unittest

from cli_support import ARGS, TempDir, example, kvpay, main, read

PRECIOUS = b"precious, written by hand\n"
# Long enough for every wait below; each wait ends as soon as it can.
WAIT = 60


def generated(rows, seed=1):
    return subprocess.run([sys.executable, ARGS.generator, "--rows", str(rows), "--seed", str(seed)],
                          check=True, capture_output=True).stdout


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.005)


class OutputFile(TempDir):
    def setUp(self):
        super().setUp()
        self.out = os.path.join(self.dir, "out.csv")
        with open(self.out, "wb") as f:
            f.write(PRECIOUS)

    def assertLeftAsItWas(self, err):
        self.assertEqual(read(self.out), PRECIOUS, err)
        self.assertEqual(self.others(), [], err)
        self.assertIn("out.csv left as it was", err)

    def others(self):
        """Files in the directory besides the inputs and out.csv."""
        return sorted(n for n in os.listdir(self.dir)
                      if n != "out.csv" and not n.startswith("in."))

    def temporary(self):
        found = self.others()
        return os.path.join(self.dir, found[0]) if found else None

    def test_fatal_errors_leave_the_file_as_it_was(self):
        bad_header = self.write("in.bad.csv", "id,bogus\nx,1\n")
        good = example("claims.csv")
        cases = [
            ("missing input", [os.path.join(self.dir, "in.missing.csv")]),
            ("bad header", [bad_header]),
            ("a directory", ["--input-format", "csv", self.dir]),
            ("one input of several missing", [good, os.path.join(self.dir, "in.missing.csv")]),
        ]
        for what, args in cases:
            with self.subTest(what):
                status, out, err = kvpay("price", *args, "-o", self.out)
                self.assertEqual((status, out), (2, b""), err)
                self.assertLeftAsItWas(err)
                self.assertRegex(err, r"an input could not be read \(\d+ rows? written")

    def test_complete_runs_replace_the_file_and_keep_its_permissions(self):
        bad_rows = self.write("in.rows.csv", read(example("claims.csv")) + b"x,12x\n")
        for status_wanted, source in ((0, example("claims.csv")), (1, bad_rows)):
            with self.subTest(source=source):
                os.chmod(self.out, 0o640)
                status, _, err = kvpay("price", "-q", source, "-o", self.out)
                self.assertEqual(status, status_wanted, err)
                self.assertEqual(read(self.out).splitlines()[1:48],
                                 read(example("claims.expected.csv")).splitlines()[1:48])
                self.assertEqual(stat.S_IMODE(os.stat(self.out).st_mode), 0o640)
                self.assertEqual(self.others(), [])

    def test_a_link_is_kept_and_the_file_it_leads_to_replaced(self):
        real = os.path.join(self.dir, "in.real.csv")
        os.rename(self.out, real)
        os.symlink(real, self.out)
        status, _, err = kvpay("price", "-q", example("claims.csv"), "-o", self.out)
        self.assertEqual(status, 0, err)
        self.assertTrue(os.path.islink(self.out))
        self.assertEqual(read(real), read(example("claims.expected.csv")))

    def test_a_file_with_other_names_is_written_in_place(self):
        other = os.path.join(self.dir, "in.other-name.csv")
        os.link(self.out, other)
        status, _, err = kvpay("price", "-q", example("claims.csv"), "-o", self.out)
        self.assertEqual(status, 0, err)
        self.assertEqual(read(other), read(example("claims.expected.csv")))
        self.assertTrue(os.path.samefile(self.out, other))

    def run_until(self, sig, moment, source=None):
        """Starts pricing into out.csv, sends sig at the moment given, and
        returns (exit status, stderr). The input is a pipe that this test
        writes, so that each moment is reached for certain."""
        args = [ARGS.kvpay, "price", "--jobs", "2", "-o", self.out]
        proc = subprocess.Popen(args + ([source] if source else ["-"]), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            if source is None:
                wait_for(self.temporary, "the temporary file")
                if moment != "before any row":
                    proc.stdin.write(generated(3000))
                    proc.stdin.flush()
                    # The header and at least one row.
                    wait_for(lambda: read(self.temporary()).count(b"\n") >= 2, "rows written")
            else:
                written = lambda: os.path.getsize(self.temporary() or self.out)
                wait_for(lambda: written() > 1 << 20 or proc.poll() is not None, "a megabyte written")
            proc.send_signal(sig)
            _, err = proc.communicate(timeout=WAIT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, err.decode("utf-8", "replace")

    def test_signals_at_several_moments_leave_the_file_as_it_was(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for moment in ("before any row", "after some rows"):
                with self.subTest(signal=sig.name, moment=moment):
                    status, err = self.run_until(sig, moment)
                    self.assertEqual(status, -sig, err)
                    self.assertLeftAsItWas(err)
                    m = re.search(rf"kvpay: stopped by {sig.name} after writing (\d+) rows?; "
                                  rf".*out\.csv left as it was\n$", err)
                    self.assertIsNotNone(m, err)
                    self.assertEqual(int(m.group(1)) == 0, moment == "before any row", err)

    def test_a_signal_while_a_large_file_is_priced(self):
        source = self.write("in.big.csv", generated(200000, seed=2))
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                status, err = self.run_until(sig, "mid-run", source)
                if status == 0:  # the run ended before the signal came: replaced whole
                    self.assertEqual(read(self.out).count(b"\n"), 200001)
                    with open(self.out, "wb") as f:
                        f.write(PRECIOUS)
                    continue
                self.assertEqual(status, -sig, err)
                self.assertLeftAsItWas(err)
                self.assertRegex(err, rf"stopped by {sig.name} after writing [1-9]\d* rows")

    def test_a_write_failure_leaves_the_file_as_it_was(self):
        source = self.write("in.claims.csv", generated(5000))
        limit = 64 * 1024  # far below the output, far above out.csv

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run = subprocess.run([ARGS.kvpay, "price", "-q", source, "-o", self.out],
                             capture_output=True, preexec_fn=limited)
        err = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 2, err)
        self.assertIn("File too large", err)
        self.assertRegex(err, r"kvpay: stopped after writing \d+ rows?; .*out\.csv left as it was\n$")
        self.assertLeftAsItWas(err)

    def test_standard_output_that_stops_early_says_so(self):
        proc = subprocess.Popen([ARGS.kvpay, "price", "-"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdin.write(generated(3000))
        proc.stdin.flush()
        proc.stdout.readline()  # the header
        self.assertTrue(proc.stdout.readline())  # and a row
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=WAIT)
        err = err.decode("utf-8", "replace")
        self.assertEqual(proc.returncode, -signal.SIGINT, err)
        self.assertRegex(err, r"kvpay: stopped by SIGINT after writing [1-9]\d* rows\n$")
        self.assertNotIn("left as it was", err)


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
