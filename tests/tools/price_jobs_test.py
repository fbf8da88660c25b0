#!/usr/bin/env python3
"""kvpay price gives the same output, messages and exit status at every
--jobs, for files (framed in blocks by the workers) and for the same bytes
through a pipe (framed by the reading thread): the example files, generated
claims with bad rows, generated claims whose rows hold quoted line feeds,
carriage returns, empty lines and quotes never closed, and a file given as
standard input after part of it was read. A file given with -o, whose
batches the workers write at their places, holds the bytes standard output
is given, in every pair of input and output formats."""

import os
import random
import subprocess
import sys

import cli_support
from cli_support import example, kvpay

JOBS = ["1", "3", "8", "15"]


def generated(fmt, rows, bad_rows):
    return subprocess.run(
        [sys.executable, cli_support.ARGS.generator, "--rows", str(rows), "--seed", "5",
         "--format", fmt, "--bad-rows", str(bad_rows)],
        check=True, capture_output=True).stdout


def awkward_csv(rows):
    """Generated claims where a quarter of the ids hold quoted line feeds
    (CRLF among them), so that blocks often begin inside a row; some lines
    are empty or blank, and one quote is never closed."""
    lines = generated("csv", rows, 0.01).split(b"\n")
    rng = random.Random(11)
    out = [lines[0]]
    for n, line in enumerate(lines[1:], start=1):
        if not line:
            continue
        pick = rng.random()
        if pick < 0.25:
            first, rest = line.split(b",", 1)
            line = b'"' + first + b'\nsecond ""line""\r\nthird",' + rest
        elif pick < 0.27:
            out.append(b"" if pick < 0.26 else b"  \t")
        elif pick < 0.3:
            line = line.replace(b"\n", b"") + b"\r"
        if n == rows // 2:
            out.append(b'"never closed,' + line)
        out.append(line)
    out.insert(len(out) - 3, b'"never closed,' + out[-4])
    return b"\n".join(out)


class SameAtEveryJobCount(cli_support.TempDir):
    def check(self, path, fmt):
        with open(path, "rb") as f:
            data = f.read()
        base = kvpay("price", "--quiet", "--max-messages", "1000000", "--jobs", "1", path)
        self.assertIn(base[0], (0, 1), base[2])
        self.assertTrue(base[1])
        for jobs in JOBS[1:]:
            with self.subTest(path=path, jobs=jobs):
                self.assertEqual(
                    kvpay("price", "--quiet", "--max-messages", "1000000", "--jobs", jobs, path),
                    base)
        for jobs in ("1", "8"):
            with self.subTest(path=path, piped=jobs):
                self.assertEqual(
                    kvpay("price", "--quiet", "--max-messages", "1000000", "--jobs", jobs,
                          "--input-format", fmt, "-", stdin=data),
                    (base[0], base[1], base[2].replace(path, "<stdin>")))
        return base

    def test_examples(self):
        for fmt in ("csv", "jsonl", "dat"):
            self.check(example("claims." + fmt), "records" if fmt == "dat" else fmt)

    def test_generated_claims_with_bad_rows(self):
        for fmt in ("csv", "jsonl"):
            path = self.write("generated." + fmt, generated(fmt, 6000, 0.02))
            code, _, messages = self.check(path, fmt)
            self.assertEqual(code, 1)
            self.assertIn(":5", messages)

    def test_records_over_many_blocks(self):
        # The example records many times over, some lines cut short or
        # ended with CRLF, and lines of blanks, which are claims here.
        lines = cli_support.read(example("claims.dat")).splitlines()
        out = []
        for n in range(4000):
            line = lines[n % len(lines)]
            if n % 97 == 0:
                line = line[: n % 300]
            elif n % 89 == 0:
                line = b" " * 324
            out.append(line + (b"\r\n" if n % 3 == 0 else b"\n"))
        path = self.write("many.dat", b"".join(out))
        code, _, messages = self.check(path, "records")
        self.assertEqual(code, 1)
        self.assertIn(":3881:", messages)

    def test_rows_over_several_lines(self):
        path = self.write("awkward.csv", awkward_csv(30000))
        code, out, messages = self.check(path, "csv")
        self.assertEqual(code, 1)
        self.assertIn("quote", messages)
        self.assertIn(b"second", out)

    def test_standard_input_from_a_file_read_part_way(self):
        # A file given as standard input is read from where its offset
        # stands, as if it began there.
        data = generated("jsonl", 3000, 0.02)
        cut = data.index(b"\n", len(data) // 3) + 1
        whole = self.write("whole.jsonl", data)
        tail = self.write("tail.jsonl", data[cut:])
        expected = kvpay("price", "--quiet", "--max-messages", "1000000", "--jobs", "1", tail)
        for jobs in ("1", "8"):
            with open(whole, "rb") as f, self.subTest(jobs=jobs):
                f.seek(cut)
                run = subprocess.run(
                    [cli_support.ARGS.kvpay, "price", "--quiet", "--max-messages", "1000000",
                     "--jobs", jobs, "--input-format", "jsonl", "-"],
                    stdin=f, capture_output=True)
                self.assertEqual(
                    (run.returncode, run.stdout, run.stderr.decode()),
                    (expected[0], expected[1], expected[2].replace(tail, "<stdin>")))


class SameInAFile(cli_support.TempDir):
    def test_every_format_pair_at_several_job_counts(self):
        # Inputs of 8 blocks of 128 KiB or more each, so that many batches
        # are in flight and finish out of order.
        inputs = {fmt: self.write("in." + fmt, generated(fmt, rows, 0.01 if fmt != "records" else 0))
                  for fmt, rows in (("csv", 9000), ("jsonl", 4000), ("records", 4000))}
        out = os.path.join(self.dir, "out")
        for in_fmt, path in inputs.items():
            self.assertGreater(os.path.getsize(path), 8 << 17)
            for out_fmt in ("csv", "jsonl", "records"):
                base = kvpay("price", "--quiet", "--jobs", "1", "--input-format", in_fmt,
                             "--output-format", out_fmt, path)
                self.assertIn(base[0], (0, 1), base[2])
                for jobs in ("1", "4", "15"):
                    with self.subTest(input=in_fmt, output=out_fmt, jobs=jobs):
                        code, printed, messages = kvpay(
                            "price", "--quiet", "--jobs", jobs, "--input-format", in_fmt,
                            "--output-format", out_fmt, path, "-o", out)
                        self.assertEqual((code, printed, messages), (base[0], b"", base[2]))
                        self.assertEqual(cli_support.read(out), base[1])


if __name__ == "__main__":
    cli_support.main(__doc__)
