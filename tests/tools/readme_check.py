#!/usr/bin/env python3
"""Keeps tools/kvpay/README.md true: its column and return-code tables are
built from the library's exported layout description and code table, and
its console examples are the tool's actual output.

  readme_check.py --library libkvpay.so --kvpay kvpay --check   # fail if stale
  readme_check.py --library libkvpay.so --kvpay kvpay --write   # rewrite them

A table sits between "<!-- table:NAME -->" and "<!-- end -->"; a console
example is a ```console block whose first line is "$ kvpay ..." (run from
the top of the source tree).
"""

import argparse
import ctypes
import os
import re
import shlex
import subprocess
import sys

from c_structs import Field, ReturnCode as Code

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
README = os.path.join(ROOT, "tools", "kvpay", "README.md")

RECORDS = {"claim": "ClaimRecord", "result": "ResultRecord", "payment": "PaymentRecord",
           "provider": "ProviderRecord", "wage_index": "WageIndexRecord"}
TEXT, DIGITS, SIGNED, DATE = 0, 1, 2, 3
INPUT = 0


def description(library):
    lib = ctypes.CDLL(library)
    lib.kvpay_field_count.restype = ctypes.c_size_t
    lib.kvpay_field_at.restype = ctypes.POINTER(Field)
    lib.kvpay_field_at.argtypes = [ctypes.c_size_t]
    lib.kvpay_return_code_count.restype = ctypes.c_size_t
    lib.kvpay_return_code_at.restype = ctypes.POINTER(Code)
    lib.kvpay_return_code_at.argtypes = [ctypes.c_size_t]
    fields = [lib.kvpay_field_at(i).contents for i in range(lib.kvpay_field_count())]
    codes = [lib.kvpay_return_code_at(i).contents for i in range(lib.kvpay_return_code_count())]
    return fields, codes


def form(f):
    if f.entries > 1:
        return f"up to {f.entries} codes of {f.width // f.entries} characters"
    if f.kind == DATE:
        return "date"
    if f.kind == TEXT:
        return f"text, {f.width} character" + ("s" if f.width > 1 else "")
    scale = f"{f.decimals} decimal" + ("s" if f.decimals != 1 else "")
    kind = "signed decimal" if f.kind == SIGNED else "decimal"
    return f"{kind}, {f.width} digits, {scale}"


def tables(library):
    fields, codes = description(library)
    supplied = [f for f in fields if f.direction == INPUT and f.record.decode() in ("claim", "provider", "wage_index")]
    reported = [f for f in fields if f.direction != INPUT and f.record.decode() in ("result", "payment")
                and f.name != b"return_code"]

    def rows(fs):
        lines = ["| Column | Field | Form |", "|---|---|---|"]
        for f in fs:
            lines.append(f"| `{f.column.decode()}` | `{RECORDS[f.record.decode()]}.{f.name.decode()}` | {form(f)} |")
        return "\n".join(lines)

    code_rows = ["| Code | Outcome |", "|---|---|"]
    code_rows += [f'| "{c.code.decode()}" | {c.outcome.decode()} |' for c in codes]
    return {"input": rows(supplied), "output": rows(reported), "codes": "\n".join(code_rows)}


def refresh_tables(text, library):
    built = tables(library)

    def replace(m):
        name = m.group(1)
        if name not in built:
            raise SystemExit(f"README: unknown table {name}")
        return f"<!-- table:{name} -->\n{built[name]}\n<!-- end -->"

    return re.sub(r"<!-- table:(\w+) -->\n.*?\n<!-- end -->", replace, text, flags=re.S)


def refresh_examples(text, kvpay):
    def replace(m):
        command = m.group(1)
        args = shlex.split(command)
        assert args[0] == "kvpay", command
        run = subprocess.run([kvpay, *args[1:]], cwd=ROOT, capture_output=True, text=True)
        return f"```console\n$ {command}\n{run.stdout}```"

    return re.sub(r"```console\n\$ (kvpay[^\n]*)\n.*?```", replace, text, flags=re.S)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--kvpay", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    args = parser.parse_args()

    with open(README, encoding="utf-8") as f:
        text = f.read()
    fresh = refresh_examples(refresh_tables(text, args.library), args.kvpay)
    if args.write:
        with open(README, "w", encoding="utf-8") as f:
            f.write(fresh)
        return 0
    if fresh != text:
        old, new = text.splitlines(), fresh.splitlines()
        for n, (a, b) in enumerate(zip(old, new), start=1):
            if a != b:
                print(f"tools/kvpay/README.md:{n}: is {a!r}, should be {b!r}", file=sys.stderr)
                break
        print("run tests/tools/readme_check.py --write", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
