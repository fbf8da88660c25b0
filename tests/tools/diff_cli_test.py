#!/usr/bin/env python3
"""End-to-end tests of `kvpay diff`: two runs of priced rows paired by id or
by position, rows added, removed and changed, the changes with both values
and their exact difference, the summaries per field and per return code,
the report as JSON; a generated pair of 200,000 rows checked against the
test's own count, and the memory that pairing by key takes.

  diff_cli_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                   --generator tests/tools/gen_claims.py
"""

import csv
import io
import json
import os
import random
import subprocess
import sys
from collections import Counter
from decimal import Decimal

from cli_support import ARGS, TempDir, example, kvpay, main

CALCULATED = ("00", "02")


def diff_json(*args, stdin=None):
    """Runs `kvpay diff --json`; returns (exit status, the report or None, stderr text)."""
    status, out, err = kvpay("diff", "--json", *args, stdin=stdin)
    return status, json.loads(out) if out else None, err


def parse(text):
    """The header and the rows (dicts) of priced CSV text."""
    reader = csv.DictReader(io.StringIO(text))
    return reader.fieldnames, list(reader)


def unparse(header, rows):
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=header, lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
    return out.getvalue()


def cents(row, delta):
    """row with total_payment moved by delta (a Decimal)."""
    changed = dict(row)
    changed["total_payment"] = str(Decimal(row["total_payment"]) + delta)
    return changed


class SmallFixtures(TempDir):
    def setUp(self):
        super().setUp()
        self.header, self.rows = parse(read_text(example("claims.expected.csv")))
        self.priced = [i for i, r in enumerate(self.rows) if r["return_code"] in CALCULATED]

    def test_a_table_of_cases(self):
        rows, header = self.rows, self.header
        a, b = self.priced[0], self.priced[1]
        ghost = dict(rows[a], id="ghost")
        no_id = dict(rows[b], id="")
        cases = [
            # (name, old rows, new rows, options, expected counts, added ids, removed ids, exit)
            ("identical", rows, rows, [], {}, [], [], 0),
            ("in another order", rows, rows[::-1], [], {}, [], [], 0),
            ("a row removed", rows, rows[:a] + rows[a + 1:], [], {"removed": 1}, [], [rows[a]["id"]], 1),
            ("a row added", rows, rows + [ghost], [], {"added": 1}, ["ghost"], [], 1),
            ("a payment changed", rows, rows[:a] + [cents(rows[a], Decimal("0.05"))] + rows[a + 1:],
             [], {"changed": 1}, [], [], 1),
            ("within the tolerance", rows, rows[:a] + [cents(rows[a], Decimal("-0.01"))] + rows[a + 1:],
             ["--tolerance", "0.01"], {"within_tolerance": 1}, [], [], 0),
            ("beyond the tolerance", rows, rows[:a] + [cents(rows[a], Decimal("0.02"))] + rows[a + 1:],
             ["--tolerance", "0.01"], {"changed": 1, "within_tolerance": 0}, [], [], 1),
            ("a change in a field not chosen", rows,
             rows[:a] + [cents(rows[a], Decimal("1"))] + rows[a + 1:], ["--fields", "stay_payment"], {},
             [], [], 0),
            ("a key twice in old", rows + [rows[b]], rows, [],
             {"not_compared": 1, "repeated_key": {"old": 1, "new": 0}}, [], [], 1),
            ("a key twice in new", rows, rows + [rows[b]], [],
             {"repeated_key": {"old": 0, "new": 1}}, [], [], 1),
            ("a row without a key", rows, rows[:b] + [no_id] + rows[b + 1:], [],
             {"not_compared": 1, "removed": 1, "without_key": {"old": 0, "new": 1}}, [], [rows[b]["id"]], 1),
        ]
        for name, old_rows, new_rows, options, changed, added, removed, exit_status in cases:
            old = self.write("old.csv", unparse(header, old_rows))
            new = self.write("new.csv", unparse(header, new_rows))
            status, report, err = diff_json("--key", "id", *options, old, new)
            self.assertEqual(status, exit_status, (name, err))
            expected = {"changed": 0, "not_compared": 0, "added": 0, "removed": 0,
                        "without_key": {"old": 0, "new": 0}, "repeated_key": {"old": 0, "new": 0}}
            expected.update(changed)
            self.assertEqual({k: report[k] for k in expected}, expected, name)
            self.assertEqual([r["id"] for r in report["added_rows"]], added, name)
            self.assertEqual([r["id"] for r in report["removed_rows"]], removed, name)
            paired = len(new_rows) - len(added) - report["without_key"]["new"]
            self.assertEqual(report["paired"], paired, name)
            self.assertEqual(report["paired"], report["unchanged"] + report["changed"] +
                             report.get("within_tolerance", 0), name)

    def test_a_change_shows_both_values_and_the_exact_difference(self):
        rows, a = self.rows, self.priced[2]
        new_rows = rows[:a] + [cents(rows[a], Decimal("-12.34"))] + rows[a + 1:]
        old = self.write("old.csv", unparse(self.header, rows))
        new = self.write("new.csv", unparse(self.header, new_rows))
        status, report, _ = diff_json("--key", "id", old, new)
        self.assertEqual(status, 1)
        [row] = report["rows"]
        self.assertEqual((row["id"], row["old_line"], row["new_line"]), (rows[a]["id"], a + 2, a + 2))
        [change] = row["changes"]
        self.assertEqual(change["field"], "total_payment")
        self.assertEqual(Decimal(change["old"]), Decimal(rows[a]["total_payment"]))
        self.assertEqual(Decimal(change["new"]), Decimal(new_rows[a]["total_payment"]))
        self.assertEqual(Decimal(str(change["change"])), Decimal("-12.34"))
        [field] = report["fields"]
        self.assertEqual((field["field"], field["rows"]), ("total_payment", 1))
        self.assertEqual(Decimal(str(field["net_change"])), Decimal("-12.34"))
        self.assertEqual(Decimal(str(field["largest_change"])), Decimal("12.34"))
        # The text report says the same.
        _, text, _ = kvpay("diff", "--key", "id", old, new)
        self.assertIn("total_payment", text.decode())
        self.assertIn("-12.34", text.decode())

    def test_by_position_rows_past_the_shorter_file_are_added_or_removed(self):
        rows = self.rows
        old = self.write("old.csv", unparse(self.header, rows))
        new = self.write("new.csv", unparse(self.header, rows[:-2]))
        status, report, _ = diff_json(old, new)
        self.assertEqual(status, 1)
        self.assertEqual((report["key"], report["paired"], report["removed"], report["added"]),
                         (None, len(rows) - 2, 2, 0))
        status, report, _ = diff_json(new, old)
        self.assertEqual((status, report["added"], report["removed"]), (1, 2, 0))

    def test_return_codes_of_both_runs(self):
        rows, a = self.rows, self.priced[0]
        rejected = dict(rows[a], return_code="53", outcome="rejected")
        new_rows = rows[:a] + [rejected] + rows[a + 1:]
        old = self.write("old.csv", unparse(self.header, rows))
        new = self.write("new.csv", unparse(self.header, new_rows))
        _, report, _ = diff_json("--key", "id", old, new)
        got = {c["code"]: (c["old"], c["new"]) for c in report["return_codes"]}
        old_codes = Counter(r["return_code"] for r in rows)
        new_codes = Counter(r["return_code"] for r in new_rows)
        self.assertEqual(got, {c: (old_codes[c], new_codes[c]) for c in old_codes | new_codes})

    def test_standard_input_gives_the_report_of_the_file(self):
        old = example("claims.expected.csv")
        new = example("claims.other.csv")
        _, from_file, _ = diff_json("--key", "id", old, new)
        with open(old, "rb") as f:
            status, from_stdin, err = diff_json("--key", "id", "-", new, stdin=f.read())
        self.assertEqual((status, err), (1, ""))
        for report in (from_file, from_stdin):
            del report["old"]["file"]
        self.assertEqual(from_stdin, from_file)

    def test_old_changed_while_its_rows_are_read_again_is_an_error(self):
        # NEW comes through a pipe held by the test. Once a write of more
        # than any read-ahead has gone through, OLD has been indexed and its
        # rows are being read again: OLD is changed then.
        rows = [dict(r, id=f"{r['id']}-{k}") for k in range(800) for r in self.rows]
        old = self.write("old.csv", unparse(self.header, rows))
        new = unparse(self.header, rows).encode()
        cut = 4 << 20
        self.assertGreater(len(new), cut + (1 << 20))
        proc = subprocess.Popen([ARGS.kvpay, "diff", "--key", "id", "-q", old, "-"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdin.write(new[:cut])
        proc.stdin.flush()
        with open(old, "a", encoding="utf-8") as f:
            f.write(unparse(self.header, rows[:1]).split("\n", 1)[1])
        _, err = proc.communicate(new[cut:], timeout=120)
        self.assertEqual(proc.returncode, 2, err)
        self.assertIn(f"kvpay: {old} changed while it was read", err.decode())

    def test_wrong_inputs_are_clear_errors(self):
        claims, priced = example("claims.csv"), example("claims.expected.csv")
        cases = [
            ("claims instead of priced rows", [claims, priced], "unknown column"),
            ("a key other than id", ["--key", "total_payment", priced, priced], "--key: rows can be paired by id"),
            ("records paired by key", ["--key", "id", example("claims.expected.dat"), priced],
             "records carry no id"),
            ("both from standard input", ["-", "-"], "cannot both be standard input"),
        ]
        for name, args, message in cases:
            status, out, err = kvpay("diff", *args)
            self.assertEqual(status, 2, name)
            self.assertEqual(out, b"", name)
            self.assertIn(message, err, name)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def peak_kib(args):
    """Runs kvpay with args; its exit status and peak resident memory (KiB)."""
    proc = subprocess.Popen([ARGS.kvpay, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss


class GeneratedPair(TempDir):
    ROWS = 200000

    def test_the_report_of_a_generated_pair(self):
        claims = self.write("claims.csv", subprocess.run(
            [sys.executable, ARGS.generator, "--rows", str(self.ROWS), "--seed", "11"],
            capture_output=True, check=True).stdout)
        status, priced, _ = kvpay("price", "-q", claims)
        self.assertEqual(status, 0)
        header, rows = parse(priced.decode())
        old = self.write("old.csv", priced)

        rng = random.Random(12)
        new_rows, changed, removed, net = [], set(), set(), Decimal(0)
        for i, row in enumerate(rows):
            if i % 1009 == 5:
                removed.add(row["id"])
                continue
            if i % 997 == 3 and row["return_code"] in CALCULATED:
                delta = Decimal(rng.randint(-500, 500) or 1) / 100
                row = cents(row, delta)
                changed.add(row["id"])
                net += delta
            new_rows.append(row)
        added = [dict(rows[0], id=f"added-{k}") for k in range(7)]
        new_rows += added
        rng.shuffle(new_rows)
        new = self.write("new.csv", unparse(header, new_rows))

        status, report, err = diff_json("--key", "id", "--show", "1000000", old, new)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual((report["old"]["rows"], report["new"]["rows"]), (len(rows), len(new_rows)))
        self.assertEqual((report["added"], report["removed"], report["changed"]),
                         (len(added), len(removed), len(changed)))
        self.assertEqual({r["id"] for r in report["rows"]}, changed)
        self.assertEqual({r["id"] for r in report["added_rows"]}, {r["id"] for r in added})
        self.assertEqual({r["id"] for r in report["removed_rows"]}, removed)
        [field] = report["fields"]
        self.assertEqual((field["field"], field["rows"]), ("total_payment", len(changed)))
        self.assertEqual(Decimal(str(field["net_change"])), net)
        paired_ids = {r["id"] for r in new_rows} - {r["id"] for r in added}
        codes = Counter(r["return_code"] for r in rows if r["id"] in paired_ids)
        self.assertEqual({c["code"]: (c["old"], c["new"]) for c in report["return_codes"]},
                         {c: (n, n) for c, n in codes.items()})

        # Pairing by key holds a few dozen bytes a row, not the rows: its
        # peak is less than 64 bytes a row above that of pairing the same
        # files by position, which holds none.
        for command, files in (("compare", [claims, new]), ("diff", [old, new])):
            _, by_position = peak_kib([command, "-q", "--jobs", "2", *files])
            _, by_key = peak_kib([command, "--key", "id", "-q", "--jobs", "2", *files])
            self.assertLess((by_key - by_position) * 1024, 64 * self.ROWS, command)


if __name__ == "__main__":
    main(__doc__)
