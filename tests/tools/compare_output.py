#!/usr/bin/env python3
"""Runs a command and compares its standard output with a file, byte for byte.

  compare_output.py EXPECTED -- COMMAND ARGS...

Exits 0 when they are equal and the command exited 0; otherwise prints the
first differing line and exits 1.
"""

import subprocess
import sys


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    expected_path, command = sys.argv[1], sys.argv[3:]
    run = subprocess.run(command, capture_output=True)
    with open(expected_path, "rb") as f:
        expected = f.read()
    if run.returncode != 0:
        print(f"exit status {run.returncode}: {run.stderr.decode(errors='replace')}", file=sys.stderr)
        return 1
    if run.stdout == expected:
        return 0
    got_lines, want_lines = run.stdout.split(b"\n"), expected.split(b"\n")
    for n, (got, want) in enumerate(zip(got_lines, want_lines), start=1):
        if got != want:
            print(f"line {n} differs:\n  expected {want!r}\n  got      {got!r}", file=sys.stderr)
            return 1
    print(f"{len(got_lines)} lines, expected {len(want_lines)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
