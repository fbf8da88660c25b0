#!/usr/bin/env python3
"""Inputs that are never priced silently: a file that changes while it is
read is an input that could not be read (exit 2, -o left as it was); a CSV
header without some claim columns is said once per input; a row too long
for --errors says that it is not in that file, and a row whose quote is
never closed is there as its first line.

  input_checks_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                       --generator tests/tools/gen_claims.py
"""

import fcntl
import json
import os
import re
import subprocess
import threading

from cli_support import ARGS, TempDir, example, kvpay, main, read

PRECIOUS = b"precious, written by hand\n"
# The capacity asked for the pipe that holds the tool (one page, the least).
PIPE_BYTES = 4096
# A guard against a hang only: every wait below ends at an event.
WAIT = 60


def claims_csv():
    return read(example("claims.csv"))


def header_and_row():
    """The example's header and its first row, whose last field is area_index."""
    header, row = claims_csv().split(b"\n")[:2]
    assert row.endswith(b",1.0000")
    return header, row


def with_age(row, age):
    """The row with another value of age (its fourth field)."""
    fields = row.split(b",")
    fields[3] = age
    return b",".join(fields)


def read_line(fd):
    """Reads one line from fd a byte at a time, so that nothing after it is taken."""
    line = b""
    while not line.endswith(b"\n"):
        byte = os.read(fd, 1)
        if not byte:
            break
        line += byte
    return line


def read_all(fd):
    data = b""
    while chunk := os.read(fd, 65536):
        data += chunk
    return data


class ChangedWhileRead(TempDir):
    """The tool is held at a known point: its stderr is a pipe of the least
    capacity, and the messages of the rows before the end of the file are
    more than the pipe holds with the line the test reads. Once the test
    has read that line, the tool has opened the file and cannot get past
    writing those messages, and so past the end of its reading, until the
    test reads on: the test changes the file in between."""

    def held_run(self, args, path, change):
        """Runs kvpay ARGS with stderr held as above, changes path once the
        first message is out, then lets it go on. Returns (status, stderr)."""
        read_end, write_end = os.pipe()
        try:
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
            capacity = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
            proc = subprocess.Popen([ARGS.kvpay, *args], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=write_end)
        finally:
            os.close(write_end)
        timer = threading.Timer(WAIT, proc.kill)
        timer.start()
        try:
            first = read_line(read_end)
            self.assertTrue(first.startswith(b"kvpay: "), first)
            self.assertLess(len(first) + capacity, self.held_bytes, "the tool would not be held")
            change(path)
            err = first + read_all(read_end)
            return proc.wait(), err.decode()
        finally:
            timer.cancel()
            os.close(read_end)

    def claims_file(self, rows_before):
        """Bad rows first (age '4x'), each with a message, then good rows,
        the last without a line end. Sets held_bytes: how many bytes of
        messages come before the end of the file is read."""
        header, row = header_and_row()
        bad = with_age(row, b"4x")
        body = [bad] * rows_before + [row] * 3
        path = self.write("claims.csv", header + b"\n" + b"\n".join(body))
        message = "kvpay: %s:2: age: '4x' is not a decimal number\n" % path
        self.held_bytes = rows_before * len(message)
        return path

    def test_a_changed_file_is_an_input_that_could_not_be_read(self):
        def shrink(path):  # in the middle of the last field: 1.0000 becomes 1.00
            os.truncate(path, os.path.getsize(path) - 2)

        def grow(path):
            with open(path, "ab") as f:
                f.write(b"\n" + header_and_row()[1])

        def same_size_later(path):  # another time, whatever the clock's grain
            st = os.stat(path)
            with open(path, "r+b") as f:
                f.write(b"i")
            os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + 10**9))

        # Messages are longer than 60 bytes: twice the pipe (held_run checks it).
        rows = PIPE_BYTES // 60 * 2 + 2
        for change in (shrink, grow, same_size_later):
            for jobs in ("1", "4"):
                with self.subTest(change=change.__name__, jobs=jobs):
                    path = self.claims_file(rows)
                    out = self.write("out.csv", PRECIOUS)
                    status, err = self.held_run(
                        ["price", "--jobs", jobs, "--max-messages", str(rows), path, "-o", out],
                        path, change)
                    self.assertEqual(status, 2, err)
                    lines = err.splitlines()
                    self.assertEqual(lines.count("kvpay: %s changed while it was read" % path), 1, err)
                    self.assertRegex(lines[-1], r"^kvpay: .*out\.csv left as it was: an input could not be read")
                    self.assertEqual(read(out), PRECIOUS)
                    self.assertEqual(sorted(os.listdir(self.dir)), ["claims.csv", "out.csv"])

    def test_an_unchanged_file_without_a_last_line_end_is_priced_as_ever(self):
        header, row = header_and_row()
        path = self.write("claims.csv", header + b"\n" + row)
        status, out, err = kvpay("price", "-q", path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.count(b"\n"), 2)

    def test_compare_says_so_of_a_file_it_read_whole(self):
        """The other results come through a FIFO, which compare opens after
        the claims: once the test's open of it returns, the claims are open,
        and compare reads their end only after the other's header, which
        the test writes after changing the claims."""
        path = self.write("claims.csv", claims_csv())
        other = os.path.join(self.dir, "other.csv")
        os.mkfifo(other)
        proc = subprocess.Popen([ARGS.kvpay, "compare", path, other],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        opened = []

        def give_up():  # the guard: a reader of its own lets the test's open return
            proc.kill()
            opened.append(os.open(other, os.O_RDONLY | os.O_NONBLOCK))

        timer = threading.Timer(WAIT, give_up)
        timer.start()
        try:
            with open(other, "wb") as fifo:
                os.truncate(path, os.path.getsize(path) - 3)
                fifo.write(read(example("claims.expected.csv")))
            out, err = proc.communicate()
        finally:
            timer.cancel()
            for fd in opened:
                os.close(fd)
        self.assertEqual(proc.returncode, 2, err)
        self.assertIn(("kvpay: %s changed while it was read\n" % path).encode(), err)


class MissingColumns(TempDir):
    def notice(self, path, columns):
        names = ", ".join("'%s'" % c for c in columns)
        return "kvpay: %s has no column %s: every row takes %s as blank\n" % (
            path, names, "it" if len(columns) == 1 else "them")

    def without(self, columns, rows=2):
        """The example's first rows without these columns."""
        lines = claims_csv().split(b"\n")[:1 + rows]
        names = lines[0].split(b",")
        keep = [i for i, name in enumerate(names) if name.decode() not in columns]
        return b"".join(b",".join(line.split(b",")[i] for i in keep) + b"\n" for line in lines)

    def test_price_says_once_per_input_which_claim_columns_it_lacks(self):
        first = self.write("first.csv", self.without(["age", "charges"]))
        second = self.write("second.csv", self.without(["age"]) + b"x,bad\n")
        whole = self.write("whole.csv", self.without([]))
        jsonl = self.write("claims.jsonl", b'{"id":"j"}\n')
        for args in ([], ["--quiet"], ["--jobs", "1"]):
            with self.subTest(args=args):
                status, out, err = kvpay("price", *args, first, whole, second, jsonl)
                # Every row without age is rejected "57"; the one bad row is a row error.
                self.assertEqual(status, 1, err)
                lines = err.splitlines(keepends=True)
                self.assertEqual(lines[0], self.notice(first, ["age", "charges"]))
                self.assertEqual(lines[1], self.notice(second, ["age"]))
                self.assertTrue(lines[2].startswith("kvpay: %s:4: " % second), err)
                self.assertEqual(len(lines), 3, err)
                self.assertEqual(out, kvpay("price", "-q", first, whole, second, jsonl)[1])
                self.assertEqual(out.count(b",57,"), 4)  # the rows of first and second

    def test_a_notice_comes_in_its_place_among_the_row_messages(self):
        bad = self.write("bad.csv", b"id,age,day_count\nx,4x,3\n")
        whole = self.write("whole.csv", self.without([]))
        status, _, err = kvpay("price", "-q", bad, whole, bad)
        self.assertEqual(status, 1, err)
        lacking = [c for c in claim_columns() if c not in ("age", "day_count")]
        self.assertEqual(err, (self.notice(bad, lacking) +
                               "kvpay: %s:2: age: '4x' is not a decimal number\n" % bad) * 2)

    def test_explain_and_compare_say_it_of_the_claims(self):
        path = self.write("claims.csv", self.without(["cost_ratio"], rows=47))
        status, _, err = kvpay("explain", path)
        self.assertEqual((status, err), (0, self.notice(path, ["cost_ratio"])))
        status, _, err = kvpay("compare", path, example("claims.expected.csv"))
        self.assertEqual(err.splitlines(keepends=True)[0], self.notice(path, ["cost_ratio"]))
        # The other results are no claims: what they lack is the report's business.
        status, _, err = kvpay("compare", example("claims.csv"), example("claims.expected.csv"))
        self.assertEqual((status, err), (0, ""))

    def test_a_complete_header_and_json_lines_say_nothing(self):
        for name in ("claims.csv", "claims.jsonl"):
            with self.subTest(name=name):
                self.assertEqual(kvpay("price", "-q", example(name))[::2], (0, ""))


def claim_columns():
    """The claim columns in the order the tool lists them."""
    return [field["column"] for field in json.loads(kvpay("columns", "--json")[1])["input"]]


class RowsToMend(TempDir):
    def test_a_row_too_long_to_keep_says_it_is_not_in_the_errors_file(self):
        header, row = header_and_row()
        long_row = b"long," + b"x" * (1 << 20)
        path = self.write("claims.csv", header + b"\n" + row + b"\n" + long_row + b"\n" + row + b"\n")
        errors = os.path.join(self.dir, "errors.csv")
        too_long = "kvpay: %s:3: row longer than 1048576 bytes (is a quote left open?)" % path
        status, out, err = kvpay("price", "-q", path, "--errors", errors)
        self.assertEqual((status, err), (1, too_long + "; too long to be kept, it is not in the --errors file\n"))
        self.assertEqual(read(errors), b"")
        # Without --errors the message, and with it the output, are as ever.
        self.assertEqual(kvpay("price", "-q", path), (1, out, too_long + "\n"))

    def test_a_row_whose_quote_is_never_closed_is_kept_as_its_first_line(self):
        header, row = header_and_row()
        cases = [
            (b'"open,' + row, b"\n" + row + b"\n"),  # the lines after it are rows again
            (row + b',"open', b"\r\n"),               # on the last line, CR dropped
        ]
        for bad, after in cases:
            with self.subTest(bad=bad):
                path = self.write("claims.csv", header + b"\n" + row + b"\n" + bad + after)
                errors = os.path.join(self.dir, "errors.csv")
                status, _, err = kvpay("price", "-q", path, "--errors", errors)
                self.assertEqual(status, 1, err)
                self.assertEqual(read(errors), header + b"\n" + bad + b"\n")
                # Priced again, it gives the same message.
                again = self.write("again.csv", read(errors))
                self.assertEqual(re.sub(r"^kvpay: [^\n]*?:\d+: ", "", kvpay("price", "-q", again)[2]),
                                 re.sub(r"^kvpay: [^\n]*?:\d+: ", "", err))


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
