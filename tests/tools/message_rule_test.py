#!/usr/bin/env python3
"""Every line the tool writes to standard error begins by one rule (the
README's "Messages"): `kvpay COMMAND:` when a command refuses its command
line, and on every line of `kvpay serve` (after the time, on an access-log
line); `kvpay:` for everything else,
before a command is known and about a run's inputs, output and rows. A
usage error ends with `Try 'kvpay[ COMMAND] --help'.` for the same words.

The tool itself is run on a table of invocations, bad ones and runs that
report on their rows, and the first words of each line are checked.

  message_rule_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                       --generator tests/tools/gen_claims.py
"""

import os
import re
import signal
import subprocess
import time
import urllib.request

import cli_support
from cli_support import TempDir, example, main, read

COMMANDS = ("price", "explain", "compare", "serve", "columns", "codes")

# (arguments, standard input, who speaks: a command, or None for the tool).
# Names in the arguments are files of the test's folder (see files()).
USAGE = "usage"  # a usage error: its last line is the Try line
CASES = [
    # Before a command is known.
    (["prcie", "x.csv"], None, None, USAGE),
    (["--bogus"], None, None, USAGE),
    (["help", "a", "b"], None, None, USAGE),
    (["help", "bogus"], None, None, USAGE),
    (["--completion", "zsh"], None, None, USAGE),
    # A command refusing its command line.
    (["price", "--bogus"], None, "price", USAGE),
    (["price", "-j", "2", "-j", "3", "claims.csv"], None, "price", USAGE),
    (["price", "--jobs", "abc", "claims.csv"], None, "price", USAGE),
    (["price", "-o"], None, "price", USAGE),
    (["price", "x.txt"], None, "price", USAGE),
    (["price", "-", "-"], None, "price", USAGE),
    (["price", "--errors", "-", "claims.csv"], None, "price", USAGE),
    (["price", "--stats-json", "-", "claims.csv"], None, "price", USAGE),
    (["price", "--stats-json", "claims.csv", "claims.csv", "-o", "out.csv"], None, "price", USAGE),
    (["price", "--keep", "bogus", "claims.csv"], None, "price", USAGE),
    (["price", "--columns", "age", "claims.csv"], None, "price", USAGE),
    (["price", "--keep", "age", "--output-format", "records", "claims.csv"], None, "price", USAGE),
    (["price", "--delimiter", "ab", "claims.csv"], None, "price", USAGE),
    (["price", "claims.csv", "-o", "claims.csv"], None, "price", USAGE),
    (["price", "--colums", "id", "claims.csv"], None, "price", USAGE),
    (["explain", "--row", "0", "claims.csv"], None, "explain", USAGE),
    (["explain", "--set", "bogus=1", "claims.csv"], None, "explain", USAGE),
    (["price", "--set", "agee=1", "claims.csv"], None, "price", USAGE),
    (["price", "--scenarios", "whatif.csv", "--output-format", "records", "claims.csv"], None,
     "price", USAGE),
    (["explain", "--row", "99", "claims.csv"], None, "explain", None),
    (["explain", "--id", "nope", "claims.csv"], None, "explain", None),
    (["explain", "--line", "1", "claims.csv"], None, "explain", None),
    (["explain", "--input-format", "records", "--id", "a", "claims.csv"], None, "explain", USAGE),
    (["explain", "-o", "claims.csv", "claims.csv"], None, "explain", USAGE),
    (["explain", "claims.csv", "more.csv"], None, "explain", USAGE),
    (["explain", "--delimiter", '"', "claims.csv"], None, "explain", USAGE),
    (["compare", "claims.csv"], None, "compare", USAGE),
    (["compare", "-", "-"], None, "compare", USAGE),
    (["compare", "--fields", "nope", "claims.csv", "claims.csv"], None, "compare", USAGE),
    (["compare", "--key", "x", "claims.csv", "claims.csv"], None, "compare", USAGE),
    (["compare", "claims.csv", "other.txt"], None, "compare", USAGE),
    (["compare", "--delimiter", "", "claims.csv", "claims.csv"], None, "compare", USAGE),
    (["columns", "--bogus"], None, "columns", USAGE),
    (["codes", "extra"], None, "codes", USAGE),
    (["serve", "--listen", "bad"], None, "serve", USAGE),
    (["serve", "--threads", "0"], None, "serve", USAGE),
    # A run reporting on its inputs, its output and its rows.
    (["price", "missing.csv"], None, None, None),
    (["price", "bad_header.csv"], None, None, None),
    (["price", "--stats", "bad_rows.csv"], None, None, None),
    (["price", "--stats", "--max-messages", "1", "bad_rows.csv"], None, None, None),
    (["price", "--stats", "-", "missing.csv"], b"id,age\nx,40\n", None, None),
    (["price", "claims.csv", "-o", "no/such/folder/out.csv"], None, None, None),
    (["price", "claims.csv", "--stats-json", "no/such/folder/stats.json"], None, None, None),
    (["price", "--stats", "bad_rows.csv", "-o", "/dev/full"], None, None, None),
    (["price", "--input-format", "records", "claims.csv"], None, None, None),
    (["price", "--scenarios", "missing.csv", "claims.csv"], None, None, None),
    (["price", "--scenarios", "bad_header.csv", "claims.csv"], None, None, None),
    (["price", "--stats", "--scenarios", "whatif.csv", "bad_rows.csv"], None, None, None),
    (["explain", "missing.csv"], None, None, None),
    (["explain", "--row", "1", "bad_rows.csv"], None, None, None),
    (["compare", "claims.csv", "missing.csv"], None, None, None),
    (["compare", "claims.csv", "bad_rows.csv"], None, None, None),
    (["compare", "claims.csv", "short.csv"], None, None, None),
    (["compare", "--key", "id", "claims.csv", "twice.csv"], None, None, None),
]


# The RFC 3339 time before the prefix of an access-log line of the service.
ACCESS_TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (?=kvpay serve: )")


def prefix(command):
    return f"kvpay {command}: " if command else "kvpay: "


def try_line(command):
    return f"Try 'kvpay {command} --help'." if command else "Try 'kvpay --help'."


class MessageRule(TempDir):
    def files(self):
        claims = read(example("claims.csv"))
        self.write("claims.csv", claims)
        self.write("bad_header.csv", b"id,bogus\nx,1\n")
        self.write("bad_rows.csv", b"id,age,day_count\na,4x,3\nb,40,3\nc,1,2,3\nd,,\n")
        self.write("short.csv", b"\n".join(claims.split(b"\n")[:3]) + b"\n")
        self.write("whatif.csv", b"scenario,age\nbase,\nolder,70\n")
        self.write("twice.csv", b"id,return_code\nneutral-1d,00\nneutral-1d,00\n")

    def assert_follows_the_rule(self, stderr, command, usage, what):
        lines = stderr.splitlines()
        self.assertTrue(lines, f"{what}: nothing said")
        if usage:
            self.assertEqual(lines[-1], try_line(command), what)
            lines = lines[:-1]
        for line in lines:
            if command == "serve":  # an access-log line begins with its time
                line = ACCESS_TIME.sub("", line, count=1)
            self.assertTrue(line.startswith(prefix(command)), f"{what}: {line!r}")

    def test_every_line_of_a_table_of_invocations(self):
        self.files()
        for args, stdin, command, usage in CASES:
            with self.subTest(args=args):
                run = subprocess.run([cli_support.ARGS.kvpay, *args], input=stdin or b"",
                                     capture_output=True, cwd=self.dir, timeout=60)
                self.assertNotEqual(run.returncode, 0, args)
                self.assert_follows_the_rule(run.stderr.decode("utf-8", "replace"), command,
                                             usage == USAGE, " ".join(args))

    def test_the_lines_of_a_run_stopped_by_a_signal(self):
        # The run waits for more rows from the pipe when the signal comes.
        out = os.path.join(self.dir, "out.csv")
        run = subprocess.Popen([cli_support.ARGS.kvpay, "price", "--stats", "-", "-o", out],
                               stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            run.stdin.write(read(example("claims.csv")))
            run.stdin.flush()
            # Its output file is open once it watches for signals; the rows
            # in it show that it has read what the pipe held.
            deadline = time.monotonic() + 30
            while not any(read(f).count(b"\n") > 1
                          for f in cli_support.files_written_in(run.pid, self.dir)):
                self.assertIsNone(run.poll(), "the run ended before the signal")
                self.assertLess(time.monotonic(), deadline, "no rows in the output file")
                time.sleep(0.01)
            run.send_signal(signal.SIGTERM)
            _, err = run.communicate(timeout=60)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assertIn("stopped by", err.decode())
        self.assert_follows_the_rule(err.decode(), None, False, "price stopped by SIGTERM")

    def test_every_line_of_the_service(self):
        run = subprocess.Popen([cli_support.ARGS.kvpay, "serve", "--listen", "127.0.0.1:0",
                                "--access-log", "--grace", "1"], stderr=subprocess.PIPE)
        try:
            first = run.stderr.readline().decode()
            self.assertTrue(first.startswith("kvpay serve: listening on http://127.0.0.1:"), first)
            url = first.split()[-1]
            with urllib.request.urlopen(url + "/healthz", timeout=10) as answer:
                answer.read()
            run.send_signal(signal.SIGTERM)
            _, rest = run.communicate(timeout=30)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
        self.assert_follows_the_rule(first + rest.decode(), "serve", False, "serve")


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
