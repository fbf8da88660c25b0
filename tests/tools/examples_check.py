#!/usr/bin/env python3
"""Every example the tool shows runs: the "Example:" lines of each help
text and the commands of the README's sh blocks, on a copy of examples/,
each ending with status 0 or 1 (1: compare found differences) and no
message of a usage or file error.

Usage: examples_check.py KVPAY_BINARY EXAMPLES_DIR README
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

COMMANDS = ("", "price", "explain", "compare")


def help_examples(kvpay):
    out = []
    for command in COMMANDS:
        text = subprocess.run([kvpay, *([command] if command else []), "--help"],
                              capture_output=True, text=True, check=True).stdout
        out += [m.group(1) for m in re.finditer(r"^Example: (kvpay .*)$", text, re.M)]
    return out


def readme_examples(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    out = []
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        out += [line.split("  #")[0].strip() for line in block.splitlines() if line.startswith("kvpay ")]
    return out


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    kvpay, examples, readme = (os.path.abspath(a) for a in sys.argv[1:])
    commands = help_examples(kvpay) + readme_examples(readme)
    if not commands:
        print("no examples found", file=sys.stderr)
        return 1
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(examples, os.path.join(tmp, "examples"))
        env = dict(os.environ, PATH=os.path.dirname(kvpay) + os.pathsep + os.environ["PATH"])
        for command in commands:
            run = subprocess.run(["sh", "-c", command], cwd=tmp, env=env, capture_output=True, text=True)
            if run.returncode not in (0, 1) or re.search(r"^kvpay( \w+)?: (?!\d+ rows? in )", run.stderr, re.M) \
                    and run.returncode != 1:
                failed += 1
                print(f"example fails (status {run.returncode}): {command}\n{run.stderr}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
