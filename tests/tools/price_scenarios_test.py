#!/usr/bin/env python3
"""`price --set` and `price --scenarios`: every row changed as `explain --set`
changes one, in every input format; each claim priced once per scenario, its
rows together in the scenarios' order; the counts and sums per scenario exact
against the rows themselves; bad scenario files and values refused before
anything is read.

  price_scenarios_test.py --kvpay build/tools/kvpay/kvpay --examples examples \
                          --generator tests/tools/gen_claims.py
"""

import csv
import gzip
import io
import json
import os
import subprocess
import sys
from collections import defaultdict
from decimal import Decimal

from cli_support import ARGS, TempDir, example, kvpay, main, read

CATALOG = None  # kvpay columns --json, read before the tests run

# Lists of --set changes, each tried on every input format.
CHANGES = [
    ["age=70"],
    ["day_count=12", "charges=50000.00"],
    ["age=40"],  # mends the row whose age cannot be read
    ["group_code=999", "blend_indicator=2"],
    ["codes="],  # blanks the field
]

SCENARIOS = (
    "scenario,age,day_count,charges\n"
    "base,,,\n"
    "older,70,,\n"
    "longer,,12,50000.00\n"
    "mended,40,,\n"
)
SCENARIO_NAMES = ["base", "older", "longer", "mended"]


def payment_columns():
    return [c for c in CATALOG["output"] if c["record"] == "payment" and "digits" in c["kind"]]


def claims_with_a_bad_age(delimiter=","):
    """The example claims, the third one's age a value no field can hold."""
    rows = list(csv.reader(io.StringIO(read(example("claims.csv")).decode("utf-8"))))
    rows[3][rows[0].index("age")] = "4x"
    out = io.StringIO()
    csv.writer(out, delimiter=delimiter, lineterminator="\n").writerows(rows)
    return out.getvalue().encode("utf-8")


def json_rows(data):
    return [json.loads(line) for line in data.decode("utf-8").splitlines()]


def csv_rows(data):
    return list(csv.DictReader(io.StringIO(data.decode("utf-8"), newline="")))


def to_cp037(line, signed_ends):
    """An ASCII records line as a host keeps it in cp037: each sign byte as
    zoned decimal, the sign in its zone."""
    host = bytearray(line.decode("latin-1").encode("cp037"))
    for at in signed_ends:
        b = line[at]
        if 0x30 <= b <= 0x39:
            host[at] = 0xC0 + b - 0x30
        elif 0x70 <= b <= 0x79:
            host[at] = 0xD0 + b - 0x70
    return bytes(host)


def signed_ends():
    """The place of the last byte of each signed input field in a records line."""
    starts = {"claim": 0, "provider": 161, "wage_index": 161 + 142}
    return [starts[c["record"]] + c["offset"] + c["width"] - 1
            for c in CATALOG["input"] if c["kind"] == "signed_digits"]


class PriceSet(TempDir):
    def explained(self, sets, path):
        """The result row explain --set gives each row of path, by row
        number; the rows it could not read are left out."""
        args = [a for s in sets for a in ("--set", s)]
        count = len(read(path).decode("utf-8").splitlines()) - 1
        status, out, err = kvpay("explain", "--json", "--row",
                                 ",".join(str(i) for i in range(1, count + 1)), *args, path)
        self.assertIn(status, (0, 1), err)
        return {doc["row"]: doc["result"] for doc in json.loads(out)}

    def inputs(self):
        """The fixture in each input format, with the arguments that read it."""
        csv_path = self.write("claims.csv", claims_with_a_bad_age())
        rows = csv_rows(read(csv_path))
        jsonl = "".join(json.dumps(r) + "\n" for r in rows)
        lines = read(example("claims.dat")).splitlines()
        fixed = b"".join(to_cp037(line, signed_ends()) for line in lines)
        return csv_path, [
            ("csv", [csv_path]),
            ("tsv", [self.write("claims.tsv", claims_with_a_bad_age("\t"))]),
            ("jsonl", [self.write("claims.jsonl", jsonl)]),
            ("csv.gz", [self.write("claims.csv.gz", gzip.compress(claims_with_a_bad_age()))]),
            ("records", [example("claims.dat")]),
            ("cp037 fixed", ["--framing", "fixed", "--encoding", "cp037",
                             self.write("host.dat", fixed)]),
        ]

    def test_rows_priced_with_set_are_those_explain_set_gives(self):
        csv_path, inputs = self.inputs()
        for sets in CHANGES:
            want = self.explained(sets, csv_path)
            args = [a for s in sets for a in ("--set", s)]
            for name, given in inputs:
                with self.subTest(sets=sets, input=name):
                    status, out, err = kvpay("price", "--quiet", "--output-format", "jsonl",
                                             *args, *given)
                    got = json_rows(out)
                    self.assertEqual(len(got), 47, err)
                    for number, row in enumerate(got, 1):
                        if name in ("records", "cp037 fixed"):
                            # Records carry no id, and the records example's
                            # third age is as it was.
                            if number == 3:
                                continue
                            row = dict(row, id=want[number]["id"])
                        if number in want:
                            self.assertEqual(row, want[number], number)
                        else:
                            self.assertIn("error", row)
                    self.assertEqual(status, 0 if len(want) == 47 or name in (
                        "records", "cp037 fixed") else 1, err)

    def test_set_on_records_output(self):
        want = kvpay("price", "--quiet", "--set", "age=70", example("claims.csv"),
                     "--output-format", "jsonl")
        got = kvpay("price", "--quiet", "--set", "age=70", example("claims.csv"),
                    "--output-format", "records")
        self.assertEqual(got[0], 0, got[2])
        lines = got[1].splitlines()
        self.assertEqual(len(lines), 47)
        for line, row in zip(lines, json_rows(want[1])):
            self.assertEqual(line[:2].decode(), row["return_code"])

    def test_refused_changes(self):
        cases = [
            (["--set", "agee=70"], "'agee' is no claim column (did you mean 'age'?)"),
            (["--set", "age"], "expected COLUMN=VALUE"),
            (["--set", "age=4x"], "--set age: '4x' is not a decimal number"),
            (["--set", "age=1", "--set", "age=2"], "--set: age is set twice"),
            (["--scenarios", "-"], "--scenarios needs a file, not standard input"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = kvpay("price", *args, example("claims.csv"))
                self.assertEqual((status, out), (2, b""))
                lines = err.splitlines()
                self.assertTrue(lines[0].startswith("kvpay price: "), err)
                self.assertIn(message, lines[0])
                self.assertEqual(lines[-1], "Try 'kvpay price --help'.")


class PriceScenarios(TempDir):
    def run_scenarios(self, *args, scenarios=SCENARIOS, claims=None):
        claims = claims or self.write("claims.csv", claims_with_a_bad_age())
        stats = self.dir + "/stats.json"
        status, out, err = kvpay("price", "--scenarios", self.write("whatif.csv", scenarios),
                                 "--stats", "--stats-json", stats, *args, claims)
        with open(stats, encoding="utf-8") as f:
            return status, out, err, json.load(f)

    def test_each_claim_once_per_scenario_in_the_files_order(self):
        for out_format in ("csv", "jsonl"):
            with self.subTest(output=out_format):
                status, out, err, _ = self.run_scenarios("--output-format", out_format)
                self.assertEqual(status, 1, err)
                rows = csv_rows(out) if out_format == "csv" else json_rows(out)
                self.assertEqual(list(rows[0])[:2], ["id", "scenario"])
                self.assertEqual([r["scenario"] for r in rows], SCENARIO_NAMES * 47)
                ids = [r["id"] for r in rows]
                self.assertEqual(ids, [i for i in ids[::4] for _ in SCENARIO_NAMES])
                # Each scenario's rows are those --set gives alone.
                for name, sets in (("older", ["age=70"]), ("mended", ["age=40"])):
                    alone = kvpay("price", "--quiet", "--output-format", out_format,
                                  *[a for s in sets for a in ("--set", s)],
                                  self.dir + "/claims.csv")[1]
                    alone = csv_rows(alone) if out_format == "csv" else json_rows(alone)
                    mine = [{k: v for k, v in r.items() if k != "scenario"}
                            for r in rows if r["scenario"] == name]
                    self.assertEqual(mine, alone)

    def test_sums_per_scenario_are_exact(self):
        status, out, err, stats = self.run_scenarios("--output-format", "csv")
        columns = payment_columns()
        want = {}
        for name in SCENARIO_NAMES:
            rows = [r for r in csv_rows(out) if r["scenario"] == name]
            codes = defaultdict(lambda: [0, defaultdict(Decimal)])
            totals = defaultdict(Decimal)
            for r in rows:
                if r["error"]:
                    continue
                codes[r["return_code"]][0] += 1
                for c in columns:
                    value = Decimal(r[c["column"]] or "0")
                    codes[r["return_code"]][1][c["column"]] += value
                    totals[c["column"]] += value
            errors = sum(1 for r in rows if r["error"])
            want[name] = {"rows": len(rows), "priced": len(rows) - errors, "row_errors": errors,
                          "codes": codes, "totals": totals}
        self.assertEqual(stats["rows"], 4 * 47)
        got = {s["scenario"]: s for s in stats["scenarios"]}
        self.assertEqual(list(got), SCENARIO_NAMES)
        for name in SCENARIO_NAMES:
            with self.subTest(scenario=name):
                s, w = got[name], want[name]
                self.assertEqual((s["rows"], s["priced"], s["row_errors"]),
                                 (w["rows"], w["priced"], w["row_errors"]))
                self.assertEqual({c["code"]: c["count"] for c in s["return_codes"]},
                                 {code: n for code, (n, _) in w["codes"].items()})
                for c in s["return_codes"]:
                    self.assertEqual({k: Decimal(v) for k, v in c["payments"].items()},
                                     {col["column"]: w["codes"][c["code"]][1][col["column"]]
                                      for col in columns})
                self.assertEqual({k: Decimal(v) for k, v in s["payments"].items()},
                                 {c["column"]: w["totals"][c["column"]] for c in columns})
                # The sums keep their column's scale.
                for c in columns:
                    self.assertEqual(-Decimal(s["payments"][c["column"]]).as_tuple().exponent,
                                     c["scale"])
                if name == "base":
                    self.assertNotIn("from_base", s)
                    continue
                base = want["base"]
                d = s["from_base"]
                self.assertEqual(d["rows"], 0)
                self.assertEqual(d["row_errors"], w["row_errors"] - base["row_errors"])
                for c in columns:
                    self.assertEqual(Decimal(d["payments"][c["column"]]),
                                     w["totals"][c["column"]] - base["totals"][c["column"]])
                for c in d["return_codes"]:
                    self.assertEqual(c["count"], w["codes"].get(c["code"], [0])[0] -
                                     base["codes"].get(c["code"], [0])[0])
        # The summary has two lines per scenario: its counts, and its sums
        # with their difference from base.
        lines = [line for line in err.splitlines() if line.startswith("kvpay: scenario ")]
        self.assertEqual(len(lines), 8, err)
        self.assertTrue(lines[2].startswith("kvpay: scenario 'older': 47 rows, 47 priced, "),
                        lines[2])
        for i, name in enumerate(SCENARIO_NAMES):
            sums = []
            for c in columns:
                value = got[name]["payments"][c["column"]]
                if name != "base":
                    d = got[name]["from_base"]["payments"][c["column"]]
                    value += f" ({d})"
                sums.append(f"{c['column']} {value}")
            self.assertEqual(lines[2 * i + 1],
                             f"kvpay: scenario '{name}': sums " + ", ".join(sums))

    def test_row_errors_name_the_row_and_the_scenario(self):
        errors = self.dir + "/unread.csv"
        status, out, err, stats = self.run_scenarios("--errors", errors, "-q")
        messages = [line for line in err.splitlines() if "4x" in line]
        path = self.dir + "/claims.csv"
        self.assertEqual(messages, [
            f"kvpay: {path}:4: scenario '{name}': age: '4x' is not a decimal number"
            for name in ("base", "longer")])
        # The row is kept once to be mended, under its header.
        kept = read(errors).decode("utf-8").splitlines()
        self.assertEqual(len(kept), 2)
        self.assertIn(",4x,", kept[1])
        self.assertEqual(status, 1)

    def test_same_bytes_at_any_number_of_threads(self):
        claims = subprocess.run([sys.executable, ARGS.generator, "--rows", "3000", "--seed", "5",
                                 "--bad-rows", "0.02"], capture_output=True, check=True).stdout
        path = self.write("many.csv", claims)
        runs = [kvpay("price", "--scenarios", self.write("whatif.csv", SCENARIOS), "-j", jobs,
                      path) for jobs in ("1", "3", "8")]
        self.assertEqual(runs[0][0], 1, runs[0][2])
        self.assertEqual(len(runs[0][1].splitlines()), 1 + 4 * 3000)
        # Standard input is read as a stream, in batches of its own.
        runs.append(kvpay("price", "--scenarios", self.dir + "/whatif.csv", "-j", "4", "-",
                          stdin=claims))
        for run in runs[1:]:
            self.assertEqual(run[:2], runs[0][:2])
            self.assertEqual(run[2].replace("<stdin>:", path + ":"), runs[0][2])

    def test_memory_in_flight_stays_that_of_a_run_without_scenarios(self):
        # Each row is written once per scenario: a job of a block of rows as
        # price takes it would hold a hundred times its output.
        claims = subprocess.run([sys.executable, ARGS.generator, "--rows", "8000", "--seed", "3"],
                                capture_output=True, check=True).stdout
        path = self.write("many.csv", claims)
        names = "".join(f"s{i},{20 + i % 60}\n" for i in range(100))
        whatif = self.write("whatif.csv", "scenario,age\n" + names)
        peak = {}  # KB, of each run's own process
        # A build with the address sanitizer keeps freed memory aside for a
        # while, which would count as held: not in these runs.
        sanitizer = ":".join(o for o in (os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0") if o)
        for name, args in (("plain", []), ("scenarios", ["--scenarios", whatif])):
            run = subprocess.Popen([ARGS.kvpay, "price", "-q", "-j", "4", *args, path,
                                    "-o", "/dev/null"], env={**os.environ, "ASAN_OPTIONS": sanitizer})
            _, status, usage = os.wait4(run.pid, 0)
            run.returncode = os.waitstatus_to_exitcode(status)
            self.assertEqual(run.returncode, 0, name)
            peak[name] = usage.ru_maxrss
        self.assertLess(peak["scenarios"], peak["plain"] + 64 * 1024, peak)

    def test_bad_scenario_files_are_refused_by_line(self):
        cases = [
            ("", "whatif.csv: empty"),
            ("\n\n", "whatif.csv: empty"),
            ("name,age\nbase,\n", "whatif.csv:1: the first column is 'name', not scenario"),
            ("scenari,age\nbase,\n", "(did you mean 'scenario'?)"),
            ("scenario,agee\nbase,\n",
             "whatif.csv:1: 'agee' is no claim column (did you mean 'age'?)"),
            ("scenario,age,age\nbase,,\n", "whatif.csv:1: column 'age' appears twice"),
            ("scenario,age\n", "whatif.csv:1: no scenario under the header"),
            ("scenario,age\nbase,\nolder,70\nbase,50\n",
             "whatif.csv:4: scenario 'base' is listed twice (first on line 2)"),
            ("scenario,age\nbase,\nolder,4x\n",
             "whatif.csv:3: scenario 'older': age: '4x' is not a decimal number"),
            ("scenario,age\nbase\n", "whatif.csv:2: 1 fields, but the header has 2"),
            ("scenario,age\n,70\n", "whatif.csv:2: no name in the scenario column"),
            ('scenario,codes\n"a\nb",\n"c,"x\n', "whatif.csv:4: "),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                path = self.write("whatif.csv", text)
                status, out, err = kvpay("price", "--scenarios", path, example("claims.csv"))
                self.assertEqual((status, out), (2, b""), err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("kvpay: " + self.dir + "/"), err)
                self.assertIn(message, err)

    def test_quoted_names_and_blank_rows(self):
        scenarios = 'scenario,age\n\n"older, by far",70\n"as it is",\n'
        status, out, err, stats = self.run_scenarios("-q", scenarios=scenarios,
                                                     claims=example("claims.csv"))
        self.assertEqual(status, 0, err)
        rows = csv_rows(out)
        self.assertEqual([r["scenario"] for r in rows[:2]], ["older, by far", "as it is"])
        self.assertNotIn("from_base", stats["scenarios"][0])
        plain = csv_rows(kvpay("price", example("claims.csv"))[1])
        self.assertEqual([{k: v for k, v in r.items() if k != "scenario"} for r in rows[1::2]],
                         plain)

    def test_awkward_ids_and_names_keep_their_columns(self):
        claims = read(example("claims.csv")).decode("utf-8").splitlines(keepends=True)
        awkward = ['"say ""hi"", \\ ok"', '"tab\there"', '', '"line\nfeed"']
        rows = [claims[0]] + [a + line[line.index(","):] for a, line in zip(awkward, claims[1:])]
        path = self.write("awkward.csv", "".join(rows))
        scenarios = 'scenario,age\n"a ""quoted"", name\\",\nolder,70\n'
        for out_format, parse in (("csv", csv_rows), ("jsonl", json_rows)):
            with self.subTest(output=out_format):
                status, out, err, _ = self.run_scenarios("-q", "--output-format", out_format,
                                                         scenarios=scenarios, claims=path)
                self.assertEqual(status, 0, err)
                got = parse(out)
                self.assertEqual([r["scenario"] for r in got[:2]], ['a "quoted", name\\', "older"])
                plain = parse(kvpay("price", "--output-format", out_format, path)[1])
                self.assertEqual([{k: v for k, v in r.items() if k != "scenario"}
                                  for r in got[::2]], plain)
                self.assertEqual([r["id"] for r in plain[:4]],
                                 ['say "hi", \\ ok', "tab\there", "", "line\nfeed"])

    def test_records_output_is_refused(self):
        for args in (["--output-format", "records"], ["-o", self.dir + "/out.dat"]):
            with self.subTest(args=args):
                status, out, err = kvpay("price", "--scenarios", self.write("w.csv", SCENARIOS),
                                         *args, example("claims.csv"))
                self.assertEqual((status, out), (2, b""))
                self.assertIn("records output has a fixed layout", err)
                self.assertEqual(err.splitlines()[-1], "Try 'kvpay price --help'.")

    def test_kept_and_chosen_columns_follow_the_scenario(self):
        status, out, err = kvpay("price", "--scenarios", self.write("w.csv", SCENARIOS), "--keep",
                                 "age", "--columns", "id,return_code,total_payment",
                                 example("claims.csv"))
        self.assertEqual(status, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(lines[0], "id,scenario,age,return_code,total_payment")
        self.assertEqual(lines[1], "neutral-1d,base,40,00,708.16")
        self.assertEqual(lines[2].split(",")[:3], ["neutral-1d", "older", "40"])


def setUpModule():
    global CATALOG
    status, out, err = kvpay("columns", "--json")
    assert status == 0, err
    CATALOG = json.loads(out)


if __name__ == "__main__":
    main(__doc__.splitlines()[0])
