#!/usr/bin/env python3
"""Compressed files through the tool: a gzip or zstd input (a file, or
standard input) prices to the plain file's output byte for byte, in price,
explain and compare; -o FILE.gz or FILE.zst, and --compress, write the plain
output compressed; an input cut short or with a damaged byte is a fatal
error naming the byte, and -o is left as it was.

  compressed_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                         --generator tests/tools/gen_claims.py
"""

import gzip
import os
import re
import subprocess
import sys

from cli_support import ARGS, TempDir, example, kvpay, main, read

PRECIOUS = b"precious, written by hand\n"


def zstd(data, *args):
    return subprocess.run(["zstd", "-q", "-c", *args], input=data, check=True,
                          capture_output=True).stdout


def unzstd(data):
    return subprocess.run(["zstd", "-q", "-dc"], input=data, check=True,
                          capture_output=True).stdout


COMPRESS = {"gz": lambda data: gzip.compress(data, mtime=0), "zst": zstd}


def generated(rows, fmt="csv"):
    return subprocess.run([sys.executable, ARGS.generator, "--rows", str(rows), "--seed", "3",
                           "--format", fmt], check=True, capture_output=True).stdout


class CompressedInput(TempDir):
    def plain_and_compressed(self, name, data, suffix):
        """Writes the plain file and its compressed copy; returns their paths."""
        plain = self.write(name, data)
        return plain, self.write(name + "." + suffix, COMPRESS[suffix](data))

    def test_price_of_a_compressed_file_is_that_of_the_plain_file(self):
        cases = [
            ("claims.csv", read(example("claims.csv")), "gz"),
            ("claims.csv", read(example("claims.csv")), "zst"),
            ("claims.jsonl", read(example("claims.jsonl")), "zst"),
            ("claims.dat", read(example("claims.dat")), "gz"),
            # Rows enough for many batches and several compressed blocks.
            ("many.csv", generated(40000), "zst"),
            ("many.jsonl", generated(20000, "jsonl"), "gz"),
        ]
        for name, data, suffix in cases:
            with self.subTest(file=name + "." + suffix):
                plain, packed = self.plain_and_compressed(name, data, suffix)
                want = kvpay("price", "--quiet", plain)
                self.assertEqual(want[0], 0, want[2])
                self.assertEqual(kvpay("price", "--quiet", packed), want)
                # A name that does not tell the format: the content does.
                bare = self.write("bare." + suffix, read(packed))
                got = kvpay("price", "--quiet", bare)
                self.assertEqual(got[:2], want[:2], got[2])
                # Standard input, redirected from the file or through a pipe.
                with open(packed, "rb") as f:
                    run = subprocess.run([ARGS.kvpay, "price", "--quiet"], stdin=f,
                                         capture_output=True)
                self.assertEqual((run.returncode, run.stdout), want[:2], run.stderr)
                got = kvpay("price", "--quiet", "-", stdin=read(packed))
                self.assertEqual(got[:2], want[:2], got[2])

    def test_fixed_length_records_read_compressed(self):
        # The records of the example, one after another with no line ends.
        fixed = read(example("claims.dat")).replace(b"\n", b"")
        for suffix in COMPRESS:
            with self.subTest(suffix=suffix):
                plain, packed = self.plain_and_compressed("host.dat", fixed, suffix)
                want = kvpay("price", "--quiet", "--framing", "fixed", plain)
                self.assertEqual(want[0], 0, want[2])
                self.assertEqual(kvpay("price", "--quiet", "--framing", "fixed", packed), want)

    def test_explain_and_compare_read_compressed_files(self):
        claims = read(example("claims.csv"))
        other = read(example("claims.other.csv"))
        for suffix in COMPRESS:
            plain, packed = self.plain_and_compressed("claims.csv", claims, suffix)
            other_plain, other_packed = self.plain_and_compressed("other.csv", other, suffix)
            for command, args, packed_args in (
                    ("explain", [plain, "--row", "3"], [packed, "--row", "3"]),
                    ("compare", [plain, other_plain], [packed, other_packed])):
                with self.subTest(suffix=suffix, command=command):
                    want = kvpay(command, *args)
                    status, out, err = kvpay(command, *packed_args)
                    # The same report, of the files by their own names.
                    for name, plain_name in ((packed, plain), (other_packed, other_plain)):
                        out = out.replace(name.encode(), plain_name.encode())
                    self.assertEqual((status, out), want[:2], err)


class CompressedOutput(TempDir):
    def test_output_named_gz_or_zst_is_the_plain_output_compressed(self):
        claims = example("claims.csv")
        status, plain, err = kvpay("price", "--quiet", claims)
        self.assertEqual(status, 0, err)
        for suffix, undo in (("gz", gzip.decompress), ("zst", unzstd)):
            with self.subTest(suffix=suffix):
                out = os.path.join(self.dir, "priced.csv." + suffix)
                status, stdout, err = kvpay("price", "--quiet", claims, "-o", out)
                self.assertEqual((status, stdout, err), (0, b"", ""))
                self.assertEqual(undo(read(out)), plain)
                # The output format is told from the name without .gz/.zst.
                jsonl = os.path.join(self.dir, "priced.jsonl." + suffix)
                self.assertEqual(kvpay("price", "--quiet", claims, "-o", jsonl)[0], 0)
                self.assertEqual(undo(read(jsonl)),
                                 kvpay("price", "--quiet", "--output-format", "jsonl", claims)[1])

    def test_compress_chooses_the_compression_and_its_level(self):
        claims = example("claims.csv")
        plain = kvpay("price", "--quiet", claims)[1]
        for choice, undo in (("gzip", gzip.decompress), ("gzip:1", gzip.decompress),
                             ("zstd", unzstd), ("zstd:19", unzstd)):
            with self.subTest(choice=choice):
                status, out, err = kvpay("price", "--quiet", "--compress", choice, claims)
                self.assertEqual(status, 0, err)
                self.assertEqual(undo(out), plain)

    def test_a_compression_not_known_is_a_usage_error(self):
        for choice, says in (("bzip2", "'bzip2' is not gzip or zstd"),
                             ("gzip:10", "the level of gzip is a whole number from 1 to 9"),
                             ("zstd:0", "the level of zstd is a whole number from 1 to 19"),
                             ("zstd:", "the level of zstd is a whole number from 1 to 19")):
            with self.subTest(choice=choice):
                status, out, err = kvpay("price", "--compress", choice, example("claims.csv"))
                self.assertEqual((status, out), (2, b""))
                self.assertIn("--compress: " + says, err)


class DamagedInput(TempDir):
    """Cut at several places, or with a damaged byte: exit status 2, a message
    that names the byte, and -o left as it was."""

    def run_damaged(self, name, data):
        path = self.write(name, data)
        out = self.write("priced.csv", PRECIOUS)
        status, stdout, err = kvpay("price", "--quiet", path, "-o", out)
        self.assertEqual(status, 2, err)
        self.assertEqual(read(out), PRECIOUS)
        self.assertIn("priced.csv left as it was: an input could not be read", err)
        return path, err

    def test_cut_short_or_damaged_input_is_fatal_and_names_the_byte(self):
        data = generated(20000)
        for suffix, kind, part in (("gz", "gzip", "member"), ("zst", "zstd", "frame")):
            whole = COMPRESS[suffix](data)
            for cut in (1, 3, 12, len(whole) // 3, len(whole) // 2, len(whole) - 1):
                with self.subTest(suffix=suffix, cut=cut):
                    path, err = self.run_damaged("cut.csv." + suffix, whole[:cut])
                    self.assertIn(f"kvpay: {path}: {kind} data ends at byte {cut} inside a "
                                  f"{part}: cut short or damaged\n", err)
            for at in (len(whole) // 4, len(whole) // 2, len(whole) - 5):
                with self.subTest(suffix=suffix, damaged=at):
                    bad = bytearray(whole)
                    bad[at] ^= 0x55
                    path, err = self.run_damaged("bad.csv." + suffix, bytes(bad))
                    found = re.search(re.escape(f"kvpay: {path}: ") +
                                      r"(corrupt \w+ data at|\w+ data ends at) byte (\d+)", err)
                    self.assertIsNotNone(found, err)
                    self.assertLessEqual(int(found.group(2)), len(whole))

    def test_damaged_standard_input_is_fatal_too(self):
        whole = COMPRESS["zst"](read(example("claims.csv")))
        status, out, err = kvpay("price", "--quiet", "-", stdin=whole[:-3])
        self.assertEqual(status, 2, err)
        self.assertIn(f"kvpay: <stdin>: zstd data ends at byte {len(whole) - 3} inside a frame",
                      err)


if __name__ == "__main__":
    main(__doc__)
