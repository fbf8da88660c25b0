"""Runs a host program on a file of claim records and checks that its output
equals, byte for byte, the expected output: the command-line tool's with
--tool, the file given with --expected, otherwise one made here through
kvpay.call (a second host over the same library).

Usage: compare_records.py CLAIMS.dat HOST [--tool KVPAY | --expected FILE]
Prints SKIPPED and succeeds when CLAIMS.dat or the expected file is not
there, or when --tool is given empty (the tool is not built).
"""
import argparse
import os
import subprocess
import sys

import kvpay

SIZES = kvpay.RECORD_SIZES
LINE = SIZES["claim"] + SIZES["provider"] + SIZES["wage_index"]
OUT_LINE = SIZES["result"] + SIZES["payment"]


def priced_here(path):
    """What a host writes for the claims at path, and its exit status."""
    out, status = [], 0
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for line in lines:
        if line.endswith(b"\r"):  # CR LF ends a line as LF does
            line = line[:-1]
        if len(line) != LINE:
            out.append(b" " * OUT_LINE + b"\n")
            status = 1
            continue
        claim = line[:SIZES["claim"]]
        provider = line[SIZES["claim"]:SIZES["claim"] + SIZES["provider"]]
        wage_index = line[SIZES["claim"] + SIZES["provider"]:]
        result, payment = kvpay.call(claim, provider, wage_index)
        out.append(result + payment + b"\n")
    return b"".join(out), status


def field_at(record, offset):
    for f in kvpay.FIELDS:
        if f.record == record and f.offset <= offset < f.offset + f.width:
            return f.column
    return "(no field)"


def first_difference(got, expected):
    got_lines, expected_lines = got.split(b"\n"), expected.split(b"\n")
    if len(got_lines) != len(expected_lines):
        return "%d lines, expected %d" % (len(got_lines) - 1, len(expected_lines) - 1)
    for n, (g, e) in enumerate(zip(got_lines, expected_lines), 1):
        if g == e:
            continue
        at = next((i for i in range(min(len(g), len(e))) if g[i] != e[i]), min(len(g), len(e)))
        record, offset = ("result", at) if at < SIZES["result"] else ("payment", at - SIZES["result"])
        return "line %d, byte %d (%s.%s): got %r, expected %r" % (
            n, at, record, field_at(record, offset), g[at:at + 12], e[at:at + 12])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("claims")
    parser.add_argument("host")
    parser.add_argument("--tool")
    parser.add_argument("--expected")
    args = parser.parse_args()
    for path in (args.claims, args.expected):
        if path and not os.path.exists(path):
            print("SKIPPED: %s is not there yet" % path)
            return 0
    if args.tool is not None and not args.tool:
        print("SKIPPED: the kvpay tool is not built, so the host is not compared with it")
        return 0

    host = subprocess.run([args.host, args.claims], stdout=subprocess.PIPE)
    if args.tool:
        tool = subprocess.run([args.tool, "price", "--input-format", "records",
                               "--output-format", "records", args.claims],
                              stdout=subprocess.PIPE)
        expected, status, source = tool.stdout, tool.returncode, "kvpay price"
    elif args.expected:
        with open(args.expected, "rb") as f:
            expected = f.read()
        status, source = priced_here(args.claims)[1], args.expected
    else:
        (expected, status), source = priced_here(args.claims), "kvpay.call"

    problem = first_difference(host.stdout, expected)
    if problem:
        print("%s differs from %s: %s" % (args.host, source, problem))
        return 1
    if host.returncode != status:
        print("%s exited %d, %s %d" % (args.host, host.returncode, source, status))
        return 1
    print("%s: %d lines, byte for byte as %s" % (args.claims, expected.count(b"\n"), source))
    return 0


if __name__ == "__main__":
    sys.exit(main())
