#!/usr/bin/env python3
"""`-o FILE` is replaced only by a run that wrote every row: fatal errors,
signals at several moments, SIGKILL, a write failure and a directory without
room leave FILE as it was and no temporary file beside it, and stderr says
why the run stopped and after how many rows. So are the files of --errors
and --stats-json, and a reader that closes standard output early is told
how many rows it was given.

  output_file_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                      --generator tests/tools/gen_claims.py
"""

import contextlib
import os
import re
import resource
import signal
import stat
import subprocess
import sys
import threading
import time

from cli_support import ARGS, TempDir, example, files_written_in, kvpay, main, read

PRECIOUS = b"precious, written by hand\n"
# Long enough for every wait below; each wait ends as soon as it can.
WAIT = 60


def generated(rows, seed=1):
    return subprocess.run([sys.executable, ARGS.generator, "--rows", str(rows), "--seed", str(seed)],
                          check=True, capture_output=True).stdout


def wait_for(condition, what, proc=None):
    """Waits until condition() holds; fails at once if proc ends first."""
    deadline = time.monotonic() + WAIT
    while not condition():
        if proc is not None and proc.poll() is not None:
            raise AssertionError(f"the run ended (status {proc.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.005)


class Feeder:
    """Writes data to a running tool's standard input from a thread, and
    keeps the pipe open until close(): the run cannot end before that."""

    def __init__(self, pipe, data):
        self.pipe = pipe
        self.thread = threading.Thread(target=self._write, args=(data,), daemon=True)
        self.thread.start()

    def _write(self, data):
        try:
            self.pipe.write(data)
            self.pipe.flush()
        except (BrokenPipeError, ValueError):  # the tool has stopped reading
            pass

    def close(self):
        self.thread.join(WAIT)
        try:
            self.pipe.close()
        except BrokenPipeError:
            pass


def rows_written(proc, directory):
    """Lines in the file that the running tool writes in directory (-1
    while it has none open)."""
    found = files_written_in(proc.pid, directory)
    return read(found[0]).count(b"\n") if found else -1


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

    def run_until(self, sig, moment, rows=3000, extra_args=()):
        """Starts pricing standard input into out.csv, sends sig at the
        moment given, and returns (exit status, stderr). The input is a pipe
        that this test holds open until the signal is sent, so that each
        moment is reached for certain and the run cannot end before it."""
        args = [ARGS.kvpay, "price", "--jobs", "2", "-o", self.out, *extra_args, "-"]
        proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        try:
            # Its output file is open once it watches for signals.
            wait_for(lambda: rows_written(proc, self.dir) >= 0, "the output file", proc)
            feeder = Feeder(proc.stdin, b"" if moment == "before any row" else generated(rows))
            if moment != "before any row":
                # The header and at least one row.
                wait_for(lambda: rows_written(proc, self.dir) >= 2, "rows written", proc)
            proc.send_signal(sig)
            proc.wait(timeout=WAIT)
            feeder.close()
            err = proc.stderr.read()
            proc.stderr.close()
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

    def test_a_signal_while_a_large_input_is_priced(self):
        # Most of the input still waits in the pipe when the signal comes.
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                status, err = self.run_until(sig, "mid-run", rows=50000)
                self.assertEqual(status, -sig, err)
                self.assertLeftAsItWas(err)
                self.assertRegex(err, rf"stopped by {sig.name} after writing [1-9]\d* rows")

    def test_a_killed_run_leaves_nothing_behind(self):
        status, err = self.run_until(signal.SIGKILL, "after some rows")
        self.assertEqual(status, -signal.SIGKILL, err)
        self.assertEqual(read(self.out), PRECIOUS)
        self.assertEqual(self.others(), [])

    def test_a_signal_leaves_every_file_given_as_it_was(self):
        errors = self.write("errors.csv", PRECIOUS)
        stats = self.write("stats.json", PRECIOUS)
        status, err = self.run_until(signal.SIGINT, "after some rows",
                                     extra_args=("--errors", errors, "--stats-json", stats))
        self.assertEqual(status, -signal.SIGINT, err)
        self.assertEqual([read(path) for path in (self.out, errors, stats)], [PRECIOUS] * 3)
        self.assertEqual(sorted(os.listdir(self.dir)), ["errors.csv", "out.csv", "stats.json"])
        self.assertRegex(err, r"kvpay: stopped by SIGINT after writing [1-9]\d* rows; \S*out\.csv, "
                              r"\S*errors\.csv and \S*stats\.json left as they were\n$")

    def test_a_signal_between_making_a_file_and_naming_it(self):
        """strace sends SIGINT as the system call returns that makes the new
        file (fchmod follows its making) or gives it its name (linkat): the
        moment itself, not a time near it."""
        for call in ("fchmod", "linkat"):
            with self.subTest(call=call):
                run = subprocess.run(["strace", "-f", "-o", os.devnull, "-e", "trace=" + call,
                                      "-e", f"inject={call}:signal=SIGINT:when=1",
                                      ARGS.kvpay, "price", example("claims.csv"), "-o", self.out],
                                     capture_output=True, timeout=WAIT)
                err = run.stderr.decode("utf-8", "replace")
                self.assertEqual(run.returncode, -signal.SIGINT, err)  # strace ends as the tool did
                self.assertLeftAsItWas(err)

    def runs_stopped_by_a_write(self, source, why, rows, left, **how):
        """Prices source into out.csv at several --jobs, each run stopped by
        a write that fails with why (as how, the arguments of the run, makes
        it): exit status 2, and stderr says why and that the rows wholly
        written before the failure were written (and that out.csv was left
        as it was, when left). Yields the stderr of each run."""
        ending = "; .*out\\.csv left as it was" if left else ""
        for jobs in ("1", "4", "15"):
            with self.subTest(jobs=jobs):
                run = subprocess.run(
                    [ARGS.kvpay, "price", "-q", "--jobs", jobs, source, "-o", self.out],
                    capture_output=True, **how)
                err = run.stderr.decode("utf-8", "replace")
                self.assertEqual(run.returncode, 2, err)
                self.assertRegex(err, f"^kvpay: .*out\\.csv: {why}\n"
                                 f"kvpay: stopped after writing {rows} rows{ending}\n$")
                yield err

    def test_a_write_failure_leaves_the_file_as_it_was(self):
        """The rows counted as written are those wholly before the first
        byte that could not be written, however many threads write."""
        source = self.write("in.claims.csv", generated(5000))
        _, whole, _ = kvpay("price", "-q", source)
        for limit in (64 * 1024, 300 * 1024):  # far below the output, far above out.csv
            rows = whole[:limit].count(b"\n") - 1  # the header line is not a row

            def limited():
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

            with self.subTest(limit=limit):
                for err in self.runs_stopped_by_a_write(source, "File too large", rows, True,
                                                        preexec_fn=limited):
                    self.assertLeftAsItWas(err)

    def test_a_failed_write_in_place_leaves_only_the_bytes_before_it(self):
        """A file with other names is written in place: after a write that
        fails, it holds the bytes before the failure and none of the later
        batches that their workers wrote first."""
        library = os.environ.get("KVPAY_TEST_PWRITE_FAILS")
        if not library:
            self.skipTest("KVPAY_TEST_PWRITE_FAILS (the library ctest gives) is not set")
        os.link(self.out, os.path.join(self.dir, "in.other-name.csv"))
        source = self.write("in.claims.csv", generated(20000))
        _, whole, _ = kvpay("price", "-q", source)
        fails_at = len(whole) // 5
        rows = whole[:fails_at].count(b"\n") - 1  # the header line is not a row
        # A tool built with AddressSanitizer wants its runtime loaded first.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env = dict(os.environ, LD_PRELOAD=library, KVPAY_TEST_PWRITE_FAILS_AT=str(fails_at),
                   ASAN_OPTIONS=asan)
        for _ in self.runs_stopped_by_a_write(source, "No space left on device", rows, False,
                                              env=env):
            self.assertEqual(read(self.out), whole[:fails_at])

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

    def test_a_reader_that_closes_the_output_is_told_the_rows_it_was_given(self):
        """As `| head -N` does: the reader takes N lines and closes the pipe.
        The tool is held still (SIGSTOP) while the test takes what else the
        pipe holds, so that the test knows every byte the tool wrote."""
        errors = self.write("errors.csv", PRECIOUS)
        stats = self.write("stats.json", PRECIOUS)
        for lines in (1, 3, 100):
            with self.subTest(lines=lines):
                proc = subprocess.Popen(
                    [ARGS.kvpay, "price", "--jobs", "2", "--errors", errors, "--stats-json", stats, "-"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                feeder = Feeder(proc.stdin, generated(3000))
                try:
                    given = read_lines(proc.stdout.fileno(), lines)
                    proc.send_signal(signal.SIGSTOP)
                    os.waitpid(proc.pid, os.WUNTRACED)
                    given += read_what_is_there(proc.stdout.fileno())
                    proc.stdout.close()
                    proc.send_signal(signal.SIGCONT)
                    feeder.close()
                    err = proc.stderr.read().decode("utf-8", "replace")
                    proc.stderr.close()
                    proc.wait(timeout=WAIT)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                self.assertEqual(proc.returncode, 0, err)
                rows = given.count(b"\n") - 1  # the header is no row
                self.assertGreaterEqual(rows, lines - 1)
                self.assertIn(f"kvpay: output closed after {rows} row{'s' if rows != 1 else ''}; "
                              f"{errors} and {stats} left as they were\n", err)
                # Neither file is replaced by a run that did not write every row.
                self.assertEqual((read(errors), read(stats)), (PRECIOUS, PRECIOUS))
                self.assertEqual(sorted(os.listdir(self.dir)), ["errors.csv", "out.csv", "stats.json"])

    def test_an_output_that_is_an_input_pipe_is_refused(self):
        claims = read(example("claims.csv"))
        cases = [
            ["price", "-", "-o", "/dev/stdin"],
            ["price", "-", "--errors", "/dev/stdin"],
            ["price", "-", "--stats-json", "/dev/stdin"],
            ["explain", "--row", "1", "-", "-o", "/dev/stdin"],
            ["compare", "-", example("claims.expected.csv"), "-o", "/dev/stdin"],
        ]
        for args in cases:
            with self.subTest(args=args):
                # Were it written, the run would read its own output for ever.
                run = subprocess.run([ARGS.kvpay, *args], input=claims, capture_output=True,
                                     timeout=WAIT)
                err = run.stderr.decode("utf-8", "replace")
                self.assertEqual((run.returncode, run.stdout), (2, b""), err)
                self.assertRegex(err, r"'/dev/stdin' is also (an|the) input")

    def test_a_terminal_is_refused_and_a_device_is_not(self):
        master, terminal = os.openpty()
        try:
            run = subprocess.run([ARGS.kvpay, "price", "-", "-o", "/dev/stdin"], stdin=terminal,
                                 capture_output=True, timeout=WAIT)
        finally:
            os.close(terminal)
            os.close(master)
        err = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 2, err)
        self.assertIn("'/dev/stdin' is also an input", err)
        # /dev/null, read and written at once, holds nothing to lose.
        status, out, err = kvpay("price", "--input-format", "jsonl", os.devnull, "-o", os.devnull)
        self.assertEqual((status, out, err), (0, b"", ""))

    def test_a_directory_without_room_leaves_the_file_as_it_was(self):
        """No new file can be made beside FILE: the run stops before it
        writes anything. A file system of its own makes the directory full
        (no inode left) or read-only for root too."""
        claims = example("claims.csv")
        commands = [
            ["price", claims],
            ["explain", "--row", "1", claims],
            ["compare", claims, example("claims.expected.csv")],
        ]
        for what, error in (("full", "No space left on device"), ("read-only", "Read-only file system")):
            with self.subTest(what), self.small_file_system(read_only=what == "read-only") as folder:
                out = os.path.join(folder, "out.csv")
                for args in commands:
                    with self.subTest(command=args[0]):
                        status, stdout, err = kvpay(*args, "-o", out)
                        self.assertEqual((status, stdout), (2, b""), err)
                        self.assertEqual(read(out), PRECIOUS, err)
                        self.assertEqual(os.listdir(folder), ["out.csv"], err)
                        self.assertIn(f"kvpay: {out}: cannot make a temporary file in {folder}: {error}; "
                                      f"{out} left as it was\n", err)

    @contextlib.contextmanager
    def small_file_system(self, read_only):
        """A folder on a tmpfs of its own holding out.csv (PRECIOUS) and room
        for no other file; skips the test where no tmpfs can be mounted."""
        folder = os.path.join(self.dir, "read-only" if read_only else "full")
        os.mkdir(folder)
        if os.geteuid() != 0:
            self.skipTest("mounting a file system needs root")
        # One inode for the folder itself, one for out.csv.
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,nr_inodes=2", "tmpfs", folder],
                               capture_output=True, text=True)
        if mount.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mount.stderr.strip())
        try:
            with open(os.path.join(folder, "out.csv"), "wb") as f:
                f.write(PRECIOUS)
            if read_only:
                subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
            yield folder
        finally:
            subprocess.run(["umount", folder], check=True)


def read_lines(fd, count):
    """Reads from fd until count lines have come, byte by byte so that no
    more is taken from the pipe than those lines."""
    data = b""
    while data.count(b"\n") < count:
        byte = os.read(fd, 1)
        if not byte:
            raise AssertionError("the output ended after %d lines" % data.count(b"\n"))
        data += byte
    return data


def read_what_is_there(fd):
    """Everything a pipe holds now, without waiting for more."""
    os.set_blocking(fd, False)
    data = b""
    while True:
        try:
            chunk = os.read(fd, 1 << 16)
        except BlockingIOError:
            return data
        if not chunk:
            return data
        data += chunk


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
