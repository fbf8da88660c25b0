#!/usr/bin/env python3
"""End-to-end tests of the kvpay binary: formats, row errors, exit status,
parallel runs, explain against price, help and usage errors.

  cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
              --generator tests/tools/gen_claims.py
"""

import csv
import fcntl
import io
import json
import os
import re
import select
import struct
import subprocess
import sys
import termios
import unittest
from decimal import Decimal

from cli_support import ARGS, GUARD, TempDir, example, kvpay, main, read


def csv_rows(data):
    return list(csv.DictReader(io.StringIO(data.decode("utf-8"))))


def without_summary(stderr):
    return [line for line in stderr.splitlines() if " rows in " not in line and " row in " not in line]


def claims_csv():
    return read(example("claims.csv"))


class Formats(TempDir):
    def test_the_three_formats_give_the_same_figures(self):
        outputs = {}
        for name in ("claims.csv", "claims.jsonl", "claims.dat"):
            status, out, err = kvpay("price", "--quiet", "--output-format", "csv", example(name))
            self.assertEqual(status, 0, err)
            outputs[name] = [{k: v for k, v in r.items() if k != "id"} for r in csv_rows(out)]
        self.assertEqual(outputs["claims.csv"], outputs["claims.jsonl"])
        self.assertEqual(outputs["claims.csv"], outputs["claims.dat"])
        self.assertEqual(len(outputs["claims.csv"]), claims_csv().count(b"\n") - 1)

    def test_every_output_format_from_every_input_format(self):
        expected = {f: read(example("claims.expected." + f)) for f in ("csv", "jsonl", "dat")}
        for source in ("claims.csv", "claims.jsonl"):
            for fmt, want in (("csv", expected["csv"]), ("jsonl", expected["jsonl"]),
                              ("records", expected["dat"])):
                status, out, err = kvpay("price", "-q", "--output-format", fmt, example(source))
                self.assertEqual((status, out), (0, want), f"{source} as {fmt}: {err}")

    def test_standard_input_and_dash(self):
        want = read(example("claims.expected.jsonl"))
        self.assertEqual(kvpay("price", "-q", stdin=read(example("claims.jsonl")))[1], want)
        self.assertEqual(kvpay("price", "-q", "-", stdin=read(example("claims.jsonl")))[1], want)
        want = read(example("claims.expected.csv"))
        self.assertEqual(kvpay("price", "-q", stdin=claims_csv())[1], want)
        status, out, _ = kvpay("price", "-q", "--input-format", "records", stdin=read(example("claims.dat")))
        self.assertEqual((status, out), (0, read(example("claims.expected.dat"))))
        # Records lines are told from CSV without the option, also with CRLF.
        for records in (read(example("claims.dat")), read(example("claims.dat")).replace(b"\n", b"\r\n")):
            status, out, err = kvpay("price", "-q", stdin=records)
            self.assertEqual((status, out), (0, read(example("claims.expected.dat"))), err)
        # In any output format, as the file itself is.
        self.assertEqual(kvpay("price", "-q", "--output-format", "csv", stdin=read(example("claims.dat")))[1],
                         kvpay("price", "-q", "--output-format", "csv", example("claims.dat"))[1])

    def test_bom_crlf_and_no_final_line_feed_change_nothing(self):
        text = claims_csv()
        variant = b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n").rstrip(b"\r\n")
        status, out, err = kvpay("price", "-q", self.write("crlf.csv", variant))
        self.assertEqual((status, out), (0, read(example("claims.expected.csv"))), err)

    def test_columns_in_any_order_and_missing_columns_left_blank(self):
        rows = list(csv.reader(io.StringIO(claims_csv().decode())))
        header = rows[0]
        order = list(reversed(range(len(header))))
        out = io.StringIO()
        writer = csv.writer(out, lineterminator="\n")
        writer.writerows([[r[i] for i in order] for r in rows])
        status, priced, err = kvpay("price", "-q", self.write("reversed.csv", out.getvalue()))
        self.assertEqual((status, priced), (0, read(example("claims.expected.csv"))), err)

        # Without a day_count column every claim has blank days: "56".
        keep = [i for i, name in enumerate(header) if name != "day_count"]
        out = io.StringIO()
        csv.writer(out, lineterminator="\n").writerows([[r[i] for i in keep] for r in rows])
        status, priced, err = kvpay("price", "-q", self.write("no-days.csv", out.getvalue()))
        self.assertEqual(status, 0, err)
        codes = {r["return_code"] for r in csv_rows(priced)}
        self.assertTrue(codes <= {"56", "53", "54", "55"}, codes)  # earlier edits keep their place

    def test_output_file_and_refusing_to_overwrite_an_input(self):
        target = os.path.join(self.dir, "out.csv")
        status, out, err = kvpay("price", "-q", example("claims.csv"), "-o", target)
        self.assertEqual((status, out), (0, b""), err)
        self.assertEqual(read(target), read(example("claims.expected.csv")))
        source = self.write("in.csv", claims_csv())
        status, _, err = kvpay("price", source, "-o", source)
        self.assertEqual(status, 2)
        self.assertIn("is also an input", err)
        self.assertEqual(read(source), claims_csv())
        with open(source, "rb") as stdin:
            run = subprocess.run([ARGS.kvpay, "price", "-o", source], stdin=stdin, capture_output=True)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(read(source), claims_csv())

    def test_output_that_cannot_be_written(self):
        for target in ("/dev/full", os.path.join(self.dir, "no", "such", "dir.csv")):
            status, _, err = kvpay("price", "-q", example("claims.csv"), "-o", target)
            self.assertEqual(status, 2, target)
            self.assertIn(f"kvpay: {target}: ", err)

    def test_the_output_format_follows_the_output_files_extension(self):
        expected = {f: read(example("claims.expected." + f)) for f in ("csv", "jsonl", "dat")}
        cases = [
            ("claims.csv", [], "out.jsonl", "jsonl"),
            ("claims.csv", [], "out.ndjson", "jsonl"),
            ("claims.csv", [], "out.dat", "dat"),
            ("claims.jsonl", [], "out.csv", "csv"),
            ("claims.csv", ["--output-format", "csv"], "out.jsonl", "csv"),  # the option wins
            ("claims.jsonl", [], "out.txt", "jsonl"),  # no known extension: the input's
        ]
        for source, options, name, fmt in cases:
            with self.subTest(source=source, options=options, name=name):
                target = os.path.join(self.dir, name)
                status, _, err = kvpay("price", "-q", *options, example(source), "-o", target)
                self.assertEqual(status, 0, err)
                self.assertEqual(read(target), expected[fmt])

    def test_several_inputs_make_one_output(self):
        status, out, err = kvpay("price", "-q", example("claims.csv"), example("claims.jsonl"))
        self.assertEqual(status, 0, err)
        expected = read(example("claims.expected.csv"))
        body = expected.split(b"\n", 1)[1]
        self.assertEqual(out, expected + body)


BAD_ROWS = [
    # (line in the file, id, raw row, part of the message)
    (3, "bad-number", "charges", "12x.50", "charges: '12x.50' is not a decimal number"),
    (5, "too-precise", "charges", "1.005", "charges: '1.005' has more than 2 decimals"),
    (6, "negative", "age", "-4", "age: '-4' is negative; the field is unsigned"),
    (8, "too-large", "day_count", "123456", "day_count: '123456' is too large"),
    (9, "too-long", "group_code", "1000", "group_code: '1000' is longer than 3 characters"),
    (10, "bad-date", "claim_date", "2024-02-30", "claim_date: '2024-02-30' is not a date"),
]


class RowErrors(TempDir):
    def make_file(self):
        """claims.csv's first rows with bad rows in between, and the expected
        rows of the good ones."""
        lines = claims_csv().decode().splitlines()
        header, good = lines[0], lines[1:6]
        columns = header.split(",")
        out, good_at = [header], []
        bad = {line: (rid, column, value, msg) for line, rid, column, value, msg in BAD_ROWS}
        g = iter(good)
        for line in range(2, 12):
            if line in bad:
                rid, column, value, _ = bad[line]
                fields = good[0].split(",")
                fields[0], fields[columns.index(column)] = rid, value
                out.append(",".join(fields))
            elif line == 4:
                out.append(good[1] + ",one-too-many")
            elif line == 7:
                out.append('"open,quote",' + ",".join(good[2].split(",")[1:]) + '"x')
            else:
                out.append(next(g))
                good_at.append(line)
        return "\n".join(out) + "\n", good_at

    def test_bad_rows_are_reported_and_every_other_row_is_priced_in_order(self):
        text, good_at = self.make_file()
        path = self.write("mixed.csv", text)
        status, out, err = kvpay("price", "--stats", path)
        self.assertEqual(status, 1, err)
        rows = csv_rows(out)
        self.assertEqual(len(rows), 10)

        # The good rows are priced exactly as on their own.
        alone = csv_rows(read(example("claims.expected.csv")))
        good_rows = [rows[line - 2] for line in good_at]
        self.assertEqual([r["id"] for r in good_rows], [r["id"] for r in alone[:len(good_at)]])
        self.assertEqual(good_rows, alone[:len(good_at)])

        messages = without_summary(err)
        for line, rid, _, _, msg in BAD_ROWS:
            row = rows[line - 2]
            self.assertEqual(row["id"], rid)
            self.assertIn(msg, row["error"])
            self.assertEqual({k for k, v in row.items() if v}, {"id", "error"})
            self.assertTrue(any(m.startswith(f"kvpay: {path}:{line}: ") and msg in m for m in messages),
                            (line, messages))
        self.assertIn(f"kvpay: {path}:4: 25 fields; the header has 24", messages)
        self.assertTrue(any(m.startswith(f"kvpay: {path}:7: ") for m in messages), messages)
        self.assertEqual(len(messages), len(BAD_ROWS) + 2)
        self.assertIn("10 rows", err)
        self.assertIn("8 row errors", err)

    def test_error_rows_in_json_lines_and_records(self):
        text, good_at = self.make_file()
        path = self.write("mixed.csv", text)
        status, out, _ = kvpay("price", "-q", "--output-format", "jsonl", path)
        self.assertEqual(status, 1)
        objects = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual(len(objects), 10)
        errors = [o for o in objects if "error" in o]
        self.assertEqual(len(errors), 8)
        for o in errors:
            self.assertEqual(set(o), {"id", "error"})
        status, out, _ = kvpay("price", "-q", "--output-format", "records", path)
        lines = out.split(b"\n")[:-1]
        self.assertEqual(len(lines), 10)
        self.assertTrue(all(len(line) == 62 + 189 for line in lines))
        for line in range(2, 12):
            blank = lines[line - 2] == b" " * 251
            self.assertEqual(blank, line not in good_at, line)

    def test_hostile_rows_of_each_format(self):
        good = read(example("claims.jsonl")).splitlines()[0]
        jsonl = b"\n".join([good, b'{"age": 45', b"[1]", good + b" trailing", b'{"nul": "\x00"}',
                            b'{"site_code": "\xff"}', good]) + b"\n"
        status, out, err = kvpay("price", "-q", "--output-format", "jsonl", self.write("h.jsonl", jsonl))
        self.assertEqual(status, 1)
        objects = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual(["error" in o for o in objects], [False, True, True, True, True, True, False])
        self.assertEqual(len(err.splitlines()), 5)

        records = read(example("claims.dat")).splitlines()
        dat = b"\n".join([records[0], records[1][:-1], records[2] + b"x", records[3].replace(b" ", b"\x00", 3)]) + b"\n"
        status, out, err = kvpay("price", "--output-format", "csv", self.write("h.dat", dat))
        self.assertEqual(status, 1)
        rows = csv_rows(out)
        self.assertEqual([bool(r["error"]) for r in rows], [False, True, True, False])
        self.assertIn("a records line holds 324 bytes", rows[1]["error"])
        self.assertIn("h.dat:2:", err)
        self.assertIn("h.dat:3:", err)

    def test_quiet_keeps_row_messages_but_drops_the_summary(self):
        text, _ = self.make_file()
        _, _, err = kvpay("price", "-q", self.write("mixed.csv", text))
        self.assertEqual(len(err.splitlines()), 8)
        self.assertNotIn(" rows in ", err)


class FileErrors(TempDir):
    def test_unreadable_inputs_exit_2_and_the_others_are_still_priced(self):
        missing = os.path.join(self.dir, "missing.csv")
        status, out, err = kvpay("price", "-q", missing, example("claims.csv"))
        self.assertEqual(status, 2)
        self.assertIn(f"kvpay: {missing}: No such file or directory", err)
        self.assertEqual(out, read(example("claims.expected.csv")))
        status, _, err = kvpay("price", "-q", self.dir + "/")
        self.assertEqual(status, 2)
        # In the system's own words, as every other failure to open is.
        folder = os.path.join(self.dir, "folder.csv")
        os.mkdir(folder)
        status, _, err = kvpay("price", "-q", folder)
        self.assertEqual(status, 2)
        self.assertIn(f"kvpay: {folder}: {os.strerror(21)}", err)

    def test_headers_that_cannot_be_used(self):
        cases = [
            (b"", "empty: no CSV header row"),
            (b"id,day_cont,age,x\n1,2,3,4\n", "unknown column 'day_cont' (column 2); unknown column 'x'"),
            (b"id,age,age\n", "repeated column 'age' (column 3)"),
            (b"id,,age\n", "unnamed column (column 2)"),
        ]
        for data, message in cases:
            path = self.write("h.csv", data)
            status, out, err = kvpay("price", "-q", path)
            self.assertEqual((status, out), (2, b""), data)
            self.assertIn(message, err)

    def test_a_header_only_file_prices_nothing(self):
        header = claims_csv().split(b"\n", 1)[0] + b"\n"
        status, out, err = kvpay("price", "--stats", self.write("h.csv", header))
        self.assertEqual(status, 0, err)
        self.assertEqual(out, read(example("claims.expected.csv")).split(b"\n", 1)[0] + b"\n")
        self.assertIn("0 rows", err)

    def test_empty_json_lines_and_records_price_nothing(self):
        for name in ("e.jsonl", "e.dat"):
            self.assertEqual(kvpay("price", "-q", self.write(name, b""))[:2], (0, b""))


class Parallel(TempDir):
    def test_any_number_of_jobs_gives_the_same_bytes(self):
        for fmt in ("csv", "jsonl"):
            data = subprocess.run([sys.executable, ARGS.generator, "--rows", "30000", "--seed", "3",
                                   "--format", fmt, "--bad-rows", "0.01"],
                                  capture_output=True, check=True).stdout
            path = self.write("gen." + fmt, data)
            runs = [kvpay("price", "--jobs", str(j), path) for j in (1, 8, 3)]
            self.assertEqual(runs[0][0], 1)
            for status, out, err in runs[1:]:
                self.assertEqual(status, runs[0][0])
                self.assertEqual(out, runs[0][1], fmt)
                self.assertEqual(without_summary(err), without_summary(runs[0][2]), fmt)
            self.assertEqual(out.count(b"\n"), 30000 + (1 if fmt == "csv" else 0))

    def test_a_reader_that_stops_early_ends_the_run_quietly(self):
        data = subprocess.run([sys.executable, ARGS.generator, "--rows", "50000"],
                              capture_output=True, check=True).stdout
        path = self.write("gen.csv", data)
        tool = subprocess.Popen([ARGS.kvpay, "price", "-q", path], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        tool.stdout.readline()
        tool.stdout.close()
        err = tool.stderr.read().decode()
        tool.stderr.close()
        self.assertEqual(tool.wait(timeout=GUARD), 0)
        self.assertEqual(err, "")


def explain_json(*args):
    status, out, err = kvpay("explain", "--json", *args)
    assert status == 0, err
    return json.loads(out)


class InteractiveInput(unittest.TestCase):
    def test_one_end_of_input_on_a_terminal_ends_the_run(self):
        master, slave = os.openpty()
        try:
            proc = subprocess.Popen([ARGS.kvpay, "price", "-q"], stdin=slave,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            os.close(slave)
            os.write(master, b"id,day_count\nx,3\n")
            os.write(master, b"\x04")  # Ctrl-D at the start of a line: the end
            try:
                out, err = proc.communicate(timeout=GUARD)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.communicate()
                self.fail("the run did not end at the first end of input")
        finally:
            os.close(master)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual([r["id"] for r in csv_rows(out)], ["x"])

    def test_rows_from_a_pipe_are_written_before_the_input_ends(self):
        proc = subprocess.Popen([ARGS.kvpay, "price", "-q"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            proc.stdin.write(b"id,day_count\nx,3\n")
            proc.stdin.flush()
            ready, _, _ = select.select([proc.stdout], [], [], GUARD)
            self.assertTrue(ready, "nothing written while the input waits for more")
            header = proc.stdout.readline()
            self.assertTrue(header.startswith(b"id,return_code,"))
            self.assertTrue(proc.stdout.readline().startswith(b"x,"))
            rest, err = proc.communicate(b"y,3\n", timeout=GUARD)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0, err)
        self.assertTrue(rest.startswith(b"y,"))


class ProgressLine(TempDir):
    def shown_on_a_terminal(self, source, delay, width=50):
        """What a run that prices source (a regular file on standard input)
        shows on a terminal width columns wide that knows no control
        sequences, with KVPAY_PROGRESS_DELAY=delay: its lines, split at the
        carriage returns."""
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, width, 0, 0))
        with open(source, "rb") as stdin:
            proc = subprocess.Popen([ARGS.kvpay, "price", "--jobs", "1", "-o", os.devnull], stdin=stdin,
                                    stderr=slave, env=dict(os.environ, TERM="dumb", KVPAY_PROGRESS_DELAY=delay))
        os.close(slave)
        shown = b""
        while True:
            ready, _, _ = select.select([master], [], [], 60)  # a guard against a hang only
            if not ready:
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side is closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        self.assertEqual(proc.wait(timeout=60), 0)
        text = shown.decode()
        self.assertNotIn("\033", text)
        return [part.strip("\n").rstrip(" ") for part in re.split(r"\r", text) if part.strip()]

    def test_fits_the_terminal_and_knows_a_dumb_one(self):
        """With no wait, every block of the input draws the line: a few
        blocks are enough, however fast the machine."""
        header, body = claims_csv().split(b"\n", 1)
        source = self.write("big.csv", header + b"\n" + body * 100)  # several blocks of 128 KiB
        lines = self.shown_on_a_terminal(source, "0")
        progress = lines[:-1]  # every line before the summary
        self.assertGreater(len(progress), 1, lines)
        for line in progress:
            self.assertLess(len(line), 50, line)
            self.assertNotIn("about 0 s left", line)
            self.assertNotIn("100%", line)  # while the run goes on
            self.assertRegex(line, r"^kvpay: +\d+%, (about \d+ s left, )?\d{1,3}(,\d{3})* rows")
        # The summary for a reader: counts in groups of three.
        self.assertRegex(lines[-1], r"^kvpay: \d{1,3}(,\d{3})+ rows in [\d.]+ s \([\d,]+ rows/s\): [\d,]+ priced")

    def test_the_delay_holds_the_first_line_back_and_a_bad_one_is_said(self):
        """An hour before the first line: a run of a few blocks shows only
        its summary; a delay that is no number is reported first."""
        header, body = claims_csv().split(b"\n", 1)
        source = self.write("big.csv", header + b"\n" + body * 100)
        for delay, before in (("3600", []), ("soon", ["kvpay: KVPAY_PROGRESS_DELAY: 'soon' is not a number of "
                                                      "seconds from 0 to 3600; the usual waits are used"])):
            with self.subTest(delay=delay):
                lines = self.shown_on_a_terminal(source, delay)
                self.assertEqual(lines[:-1], before)
                self.assertRegex(lines[-1], r"^kvpay: [\d,]+ rows in ")


class Summary(TempDir):
    def test_no_summary_when_no_input_could_be_read(self):
        bad = self.write("bad.csv", "id,bogus\nx,1\n")
        for args in ([os.path.join(self.dir, "missing.csv")], ["--input-format", "csv", self.dir], [bad]):
            with self.subTest(args=args):
                status, _, err = kvpay("price", *args)
                self.assertEqual(status, 2, err)
                self.assertNotIn(" rows in ", err)
                self.assertNotIn(" row in ", err)
        status, _, err = kvpay("price", "--stats", example("claims.csv"), os.path.join(self.dir, "missing.csv"))
        self.assertEqual(status, 2, err)
        self.assertIn("47 rows in ", err)  # the inputs that were read are summed up

    def test_stats_json_counts_and_sums_exactly_by_return_code(self):
        generated = subprocess.run([sys.executable, ARGS.generator, "--rows", "3000", "--seed", "5",
                                    "--bad-rows", "0.01"], check=True, capture_output=True).stdout
        for name, source in (("examples", example("claims.csv")), ("generated", self.write("g.csv", generated))):
            for jobs in ("1", "4"):
                with self.subTest(input=name, jobs=jobs):
                    stats = os.path.join(self.dir, "stats.json")
                    status, out, err = kvpay("price", "-j", jobs, source, "--stats-json", stats)
                    self.assertIn(status, (0, 1), err)
                    rows = csv_rows(out)
                    counts, sums = {}, {}
                    for row in rows:
                        if row["return_code"]:
                            code = row["return_code"]
                            counts[code] = counts.get(code, 0) + 1
                            sums[code] = sums.get(code, Decimal(0)) + Decimal(row["total_payment"] or "0")
                    with open(stats) as f:
                        got = json.load(f)
                    self.assertEqual((got["rows"], got["priced"], got["row_errors"]),
                                     (len(rows), sum(counts.values()), len(rows) - sum(counts.values())))
                    self.assertEqual({c["code"]: c["count"] for c in got["return_codes"]}, counts)
                    # Exact decimals: sums as text, with the field's two places.
                    self.assertEqual({c["code"]: Decimal(c["total_payment"]) for c in got["return_codes"]}, sums)
                    for c in got["return_codes"]:
                        self.assertRegex(c["total_payment"], r"^\d+\.\d\d$")
                    self.assertGreaterEqual(got["seconds"], 0)

    def test_the_summary_off_a_terminal_only_when_asked_for(self):
        for options, shown in (([], False), (["--stats"], True), (["--stats", "--quiet"], False)):
            with self.subTest(options=options):
                status, _, err = kvpay("price", *options, example("claims.csv"))
                self.assertEqual(status, 0, err)
                self.assertEqual(err.startswith("kvpay: 47 rows in "), shown, err)
                self.assertEqual(err.count("\n"), int(shown), err)

    def test_a_closed_output_is_said_to_be_closed(self):
        header, body = claims_csv().split(b"\n", 1)
        source = self.write("many.csv", header + b"\n" + body * 200)
        proc = subprocess.Popen([ARGS.kvpay, "price", source], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()
        proc.stdout.close()  # as head does
        err = proc.stderr.read().decode()
        self.assertEqual(proc.wait(timeout=GUARD), 0, err)
        self.assertRegex(err, r"kvpay: output closed after \d+ rows?\n")

    def test_row_messages_are_capped_and_the_rest_counted(self):
        header, body = claims_csv().split(b"\n", 1)
        source = self.write("wrong.csv", header + b"\n" + body * 7)  # 329 rows, none JSON
        rows = 1 + body.count(b"\n") * 7  # the header is a row too, read as JSON Lines
        for options, shown in (([], 100), (["--max-messages", "5"], 5), (["--max-messages", "0"], 0),
                               (["--max-messages", "100000"], rows)):
            with self.subTest(options=options):
                status, _, err = kvpay("price", "--stats", "--input-format", "jsonl", *options, source)
                self.assertEqual(status, 1, err)
                lines = err.splitlines()
                self.assertEqual(len([line for line in lines
                                      if "expected a JSON object" in line or "invalid JSON" in line]),
                                 shown)
                more = [line for line in lines if "more row message" in line]
                if shown < rows:
                    self.assertEqual(more, [f"kvpay: {rows - shown} more row messages not shown (--max-messages)"])
                else:
                    self.assertEqual(more, [])
                self.assertRegex(lines[-1], rf"^kvpay: {rows} rows in ")


class ExplainOutput(TempDir):
    def test_the_input_is_never_the_output(self):
        claims = claims_csv()
        source = self.write("claims.csv", claims)
        for args, stdin in ((["explain", "--row", "5", "-o", source, source], None),
                            (["explain", "--row", "5", "-o", source], source)):
            with self.subTest(args=args, stdin=stdin):
                if stdin is None:
                    status, out, err = kvpay(*args)
                else:
                    with open(stdin, "rb") as f:
                        run = subprocess.run([ARGS.kvpay, *args], stdin=f, capture_output=True)
                    status, out, err = run.returncode, run.stdout, run.stderr.decode()
                self.assertEqual((status, out), (2, b""), err)
                self.assertIn(f"kvpay explain: the output file '{source}' is also the input", err)
                self.assertEqual(read(source), claims)


class Explain(unittest.TestCase):
    # The figures of each step that price reports under the same name.
    SAME_NAME = {"rate_constants", "region_factor", "group_factor", "secondary_factor",
                 "age_factor", "ratio_factor", "site_factor", "first_day_factor", "area_base",
                 "totals", "blend"}
    # Figures the blend replaces afterwards (price reports the blended ones).
    BLENDED_LATER = {"outlier_payment"}

    def test_explain_agrees_with_price_on_every_figure(self):
        priced = [json.loads(line) for line in read(example("claims.expected.jsonl")).splitlines()]
        for number, row in enumerate(priced, start=1):
            e = explain_json("--row", str(number), example("claims.csv"))
            self.assertEqual(e["result"], row)
            self.assertEqual(e["id"], row["id"])
            steps = e["steps"]
            self.assertEqual(steps[-1]["step"], "result")
            self.assertEqual(steps[-1]["values"]["return_code"], row["return_code"])
            compared = 0
            for step in steps:
                values = step["values"]
                if step["step"] in self.SAME_NAME or step["step"] == "outlier":
                    for name, value in values.items():
                        if name in row and not (step["step"] == "outlier" and name in self.BLENDED_LATER):
                            self.assertEqual(value, row[name], (row["id"], step["step"], name))
                            compared += 1
                if "total_payment" not in row:
                    continue  # rejected: price reports no figures
                if step["step"] == "area_index":
                    self.assertEqual(values["area_index"], row["area_index"])
                if step["step"] == "day_rates":
                    rate = values["ratio_day_rate"] or values["unadjusted_day_rate"]
                    self.assertEqual(rate, row["day_rate"], row["id"])
            if "total_payment" in row:
                self.assertGreaterEqual(compared, 20, row["id"])
                days = [s["values"] for s in steps if s["step"] in ("day", "tail")]
                totals = {s["values"]["pass"]: s["values"]["amount"] for s in steps if s["step"] == "pass_total"}
                for p, total in totals.items():
                    self.assertEqual([d for d in days if d["pass"] == p][-1]["running_sum"], total)
                stay = next(s["values"] for s in steps if s["step"] == "stay_payment")
                self.assertEqual(stay["ratio_stay_amount"], totals.get(2, 0))
                if row["blend_indicator"] == "4":
                    self.assertEqual(stay["stay_amount"], row["stay_payment"])

    def test_text_shows_the_whole_calculation(self):
        status, out, err = kvpay("explain", "--id", "factors-25d", example("claims.csv"))
        self.assertEqual(status, 0, err)
        text = out.decode()
        for part in ("Claim factors-25d: ", "Input edits", "Factors", "GroupFactorTable entry 1",
                     "category C1", "AgeFactorScale", "Stay, day by day", "pass 2 amount",
                     "22-25", "20248.73", "1012.52", "Outlier", "Blend", 'Result: "00" calculated'):
            self.assertIn(part, text)

    def test_choosing_the_row(self):
        self.assertEqual(explain_json(example("claims.csv"))["id"], "neutral-1d")
        self.assertEqual(explain_json("--row", "5", example("claims.jsonl"))["id"], "outlier-3d")
        self.assertEqual(explain_json("--id", "blend-2", example("claims.jsonl"))["row"], 13)
        e = explain_json("--row", "2", example("claims.dat"))
        self.assertIsNone(e["id"])
        self.assertEqual(e["result"]["stay_payment"], 2017.36)
        rejected = explain_json("--id", "reject-53-before-57", example("claims.csv"))
        edits = [s for s in rejected["steps"] if s["step"] == "edit"]
        self.assertEqual([s["values"]["outcome"] for s in edits], ["fail"])

    def test_missing_rows_and_bad_rows(self):
        status, out, err = kvpay("explain", "--row", "1000", example("claims.csv"))
        self.assertEqual((status, out), (2, b""))
        self.assertIn("no row 1000 (47 rows)", err)
        status, _, err = kvpay("explain", "--id", "nobody", example("claims.csv"))
        self.assertEqual(status, 2)
        self.assertIn("no row with id 'nobody'", err)
        status, _, err = kvpay("explain", "--id", "x", example("claims.dat"))
        self.assertEqual(status, 2)
        bad = claims_csv().replace(b"neutral-1d,20240315,30,40", b"neutral-1d,20240315,30,4x")
        status, _, err = kvpay("explain", "--input-format", "csv", stdin=bad)
        self.assertEqual(status, 1)
        self.assertIn("kvpay: <stdin>: row 1 (line 2) could not be read: age: '4x' is not a decimal number", err)


class Usage(unittest.TestCase):
    def test_help_goes_to_stdout_and_exits_0(self):
        for args in ([], ["price"], ["explain"]):
            status, out, err = kvpay(*args, "--help")
            self.assertEqual((status, err), (0, ""), args)
            self.assertIn(b"Usage: kvpay", out)
        self.assertIn(b"Exit status", kvpay("price", "--help")[1])
        self.assertIn(b"--row", kvpay("explain", "-h")[1])

    def test_help_that_cannot_be_written_fails(self):
        for args in (["--help"], ["price", "--help"], ["help", "explain"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = subprocess.run([ARGS.kvpay, *args], stdout=full, stderr=subprocess.PIPE)
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"kvpay: <stdout>: {os.strerror(28)}", result.stderr.decode())

    def test_version(self):
        for flag in ("--version", "-V"):
            status, out, err = kvpay(flag)
            self.assertEqual(status, 0, err)
            self.assertIn(b"C07.6", out)
            self.assertRegex(out.decode(), r"kvpay \d+\.\d+\.\d+\nlibrary \d+\.\d+\.\d+")

    def test_help_command_gives_the_help_of_each_command(self):
        for args, same_as in ((["help"], ["--help"]), (["help", "price"], ["price", "--help"]),
                              (["help", "explain"], ["explain", "--help"]),
                              (["help", "compare"], ["compare", "--help"])):
            status, out, err = kvpay(*args)
            self.assertEqual((status, err), (0, ""), args)
            self.assertEqual(out, kvpay(*same_as)[1], args)

    def test_option_errors_in_the_tools_own_words(self):
        claims = example("claims.csv")
        cases = [
            (["explain", "--row", "0", claims], "explain: --row: '0' is not a row number"),
            (["explain", "--row", "99999999999999999999999", claims],
             "explain: --row: '99999999999999999999999' is not a row number"),
            (["explain", "--row", claims], "explain: --row: "),
            (["explain", claims, "--row"], "explain: --row: needs a value"),
            (["price", "--jobs", "abc", claims], "price: --jobs: 'abc' is not a number of threads from 1 to 1024"),
            (["price", "--jobs", "1025", claims], "price: --jobs: '1025' is not a number of threads"),
            (["price", "-j", "2", "-j", "3", claims], "price: --jobs: given 2 times; give it once"),
            (["price", claims, "-o"], "price: --output: needs a value"),
            (["price", "--input-format", "xml", claims],
             "price: --input-format: 'xml' is not a format (csv, jsonl or records)"),
            (["compare", "--show", "-1", claims, claims], "compare: --show: '-1' is not a number of rows"),
            (["compare", "-j", "0", claims, claims], "compare: --jobs: '0' is not a number of threads"),
            # A value shown as typed: printable UTF-8 as it is, control bytes as escapes.
            (["price", "--delimiter", "\\t", claims], "price: --delimiter: '\\t' is not a delimiter"),
            (["price", "--delimiter", "\u00e9", claims], "price: --delimiter: '\u00e9' is not a delimiter"),
            (["price", "--keep", "\u00e2ge", claims], "price: --keep: no claim column '\u00e2ge'"),
            (["price", "--keep", "a\x1bge", claims], "price: --keep: no claim column 'a\\x1bge'"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = kvpay(*args)
                self.assertEqual((status, out), (2, b""), err)
                self.assertIn("kvpay " + message, err)
                for words in ("Value ", "not in range", "At Most", " required ", "18446744073709551615"):
                    self.assertNotIn(words, err)

    def test_words_that_name_no_command_are_refused_by_name(self):
        cases = [
            (["prcie", "x.csv"], "unknown command 'prcie' (did you mean 'price'?)"),
            (["explian"], "unknown command 'explian' (did you mean 'explain'?)"),
            (["comapre", "a", "b"], "unknown command 'comapre' (did you mean 'compare'?)"),
            (["hlep"], "unknown command 'hlep' (did you mean 'help'?)"),
            (["bogus"], "unknown command 'bogus'\n"),
            (["help", "prcie"], "unknown command 'prcie' (did you mean 'price'?)"),
            (["help", "price", "explain"], "help takes one command, not 2"),
            (["--bogus"], "unknown option '--bogus'\n"),
            (["--verison"], "unknown option '--verison' (did you mean '--version'?)"),
            (["pr\033[2Jice"], "unknown command 'pr\\x1b[2Jice'\n"),  # no control bytes to the terminal
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = kvpay(*args)
                self.assertEqual((status, out), (2, b""), err)
                self.assertIn("kvpay: " + message, err)
                self.assertIn("Try 'kvpay --help'.", err)
                self.assertNotIn("subcommand", err)

    def test_a_mistyped_option_is_refused_with_the_nearest(self):
        claims = example("claims.csv")
        cases = [
            (["price", "--colums", "id", claims], "price: unknown option '--colums' (did you mean '--columns'?)\n"),
            (["price", "--colums=id", claims], "price: unknown option '--colums' (did you mean '--columns'?)\n"),
            (["price", "--jbos", "2", "--kep", "age", claims],
             "price: unknown option '--jbos' (did you mean '--jobs'?); "
             "unknown option '--kep' (did you mean '--keep'?)\n"),
            (["explain", "--rwo", "3", claims], "explain: unknown option '--rwo' (did you mean '--row'?)\n"),
            (["compare", "--tolerence", "1", claims, claims],
             "compare: unknown option '--tolerence' (did you mean '--tolerance'?)\n"),
            (["serve", "--lisen", "127.0.0.1:0"], "serve: unknown option '--lisen' (did you mean '--listen'?)\n"),
            (["price", "--frobnicate", claims], "price: unknown option '--frobnicate'\n"),
            (["price", "-x", claims], "price: unknown option '-x'\n"),
            (["explain", claims, "b.csv"], "explain: unexpected argument 'b.csv'\n"),
            (["codes", "extra"], "codes: unexpected argument 'extra'\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = kvpay(*args)
                self.assertEqual((status, out), (2, b""), err)
                self.assertEqual(err, f"kvpay {message}Try 'kvpay {args[0]} --help'.\n")

    def test_usage_errors_go_to_stderr_with_a_hint_and_exit_2(self):
        cases = [
            ([], "kvpay --help"),
            (["frobnicate"], "kvpay --help"),
            (["price", "--bogus"], "kvpay price --help"),
            (["price", "--jobs", "0"], "kvpay price --help"),
            (["price", "--input-format", "xml"], "kvpay price --help"),
            (["price", "claims.txt"], "kvpay price --help"),
            (["explain", "--row", "0"], "kvpay explain --help"),
            (["explain", "--row", "1", "--id", "x"], "kvpay explain --help"),
            (["explain", "a.csv", "b.csv"], "kvpay explain --help"),
            (["price", "-", "-"], "kvpay price --help"),
            (["price", "-", example("claims.csv"), "-"], "kvpay price --help"),
            (["price", example("claims.csv"), "-o", example("claims.csv")], "kvpay price --help"),
            (["explain", "-o", example("claims.csv"), example("claims.csv")], "kvpay explain --help"),
            (["explain", "--id", "a", example("claims.dat")], "kvpay explain --help"),
            (["serve", "--listen", "nowhere"], "kvpay serve --help"),
            (["--completion", "zsh"], "kvpay --help"),
        ]
        for args, hint in cases:
            status, out, err = kvpay(*args)
            self.assertEqual((status, out), (2, b""), args)
            self.assertIn(f"Try '{hint}'", err, args)


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
