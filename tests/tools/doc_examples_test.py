#!/usr/bin/env python3
"""Runs every example of the tool's documentation on examples/: the lines
"Example: kvpay ..." of each command's help and of the man page, the
commands of the READMEs' code blocks, and their inline commands that name
a file of examples/ or need no input (columns, codes); other inline
mentions are names of commands and forms, not examples.

Each runs in a directory of its own with examples/ in it, standard input
empty. A command runs up to a pipe into another program. It
must exit 0; `compare` and `diff`, whose examples show differences, may exit 1. A
`serve` example listens on a free port of 127.0.0.1 instead of the one it
names, must answer GET /healthz, and must exit 0 on SIGTERM.

  doc_examples_test.py --kvpay build/tools/kvpay/kvpay --man build/tools/kvpay/kvpay.1 --source .
"""

import argparse
import glob
import os
import select
import signal
import urllib.request
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = argparse.Namespace()
# The longest wait for a command or the service: it bounds a hang and is
# never reached otherwise, however slow or loaded the machine.
GUARD = 120
# A kvpay command at the start of a line, after "$ " or after "&&".
INVOCATION = re.compile(r"(?:^|&&\s*|^\$\s+)((?:build/tools/kvpay/)?kvpay\s[^#|&\n]*)", re.M)
FENCE = re.compile(r"^```[^\n]*\n(.*?)^```", re.M | re.S)
INLINE = re.compile(r"`(kvpay [^`]+)`")
PLACEHOLDER = re.compile(r"\[|\b[A-Z]{3,}\b")


def help_text(*command):
    return subprocess.run([ARGS.kvpay, *command, "--help"], capture_output=True, text=True, check=True).stdout


def commands():
    section = help_text().split("Subcommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines() if line.strip()]


def example_lines(text):
    return [m.strip() for m in re.findall(r"^\s*Example: (kvpay .*)$", text, re.M)]


def readme_examples(text):
    found = []
    for block in FENCE.findall(text):
        joined = re.sub(r"\\\n\s*", " ", block)
        found += [m.strip() for m in INVOCATION.findall(joined)]
    prose = FENCE.sub("", text)
    for span in INLINE.findall(prose):
        span = " ".join(span.split())  # an inline command may be broken across lines
        words = span.split()
        runnable = "examples/" in span or (len(words) > 1 and words[1] in ("columns", "codes"))
        if runnable and not PLACEHOLDER.search(span):
            found.append(span.split(" | ")[0].strip())
    return found


def all_examples():
    """[(where, command)] of every document."""
    found = [("kvpay --help", e) for e in example_lines(help_text())]
    for command in commands():
        found += [(f"kvpay {command} --help", e) for e in example_lines(help_text(command))]
    page = subprocess.run(["man", "-l", "-P", "cat", ARGS.man], capture_output=True, text=True,
                          env=dict(os.environ, MANWIDTH="200"), check=True).stdout
    found += [("kvpay.1", e) for e in example_lines(page)]
    for readme in sorted(glob.glob(os.path.join(ARGS.source, "**", "README.md"), recursive=True)):
        relative = os.path.relpath(readme, ARGS.source)
        if relative.startswith("build"):
            continue
        with open(readme, encoding="utf-8") as f:
            found += [(relative, e) for e in readme_examples(f.read())]
    return found


def run_service(line, work):
    """Runs a serve example until it answers /healthz, then stops it with
    SIGTERM; returns (exit status, stderr, answered)."""
    # Always on a free port the service takes itself (and names), also for
    # an example on the default one.
    if "--listen" in line:
        line = re.sub(r"--listen \S+", "--listen 127.0.0.1:0", line)
    else:
        line += " --listen 127.0.0.1:0"
    service = subprocess.Popen(f"exec {ARGS.kvpay} {line}", shell=True, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    answered, first = False, ""
    try:
        # Its first line says that it accepts connections.
        if select.select([service.stderr], [], [], GUARD)[0]:
            first = service.stderr.readline()
        listening = re.match(r"kvpay serve: listening on (http://127\.0\.0\.1:\d+)$", first.rstrip("\n"))
        if listening:
            direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # 127.0.0.1 itself
            with direct.open(listening.group(1) + "/healthz", timeout=GUARD) as answer:
                answered = answer.status == 200
    finally:
        service.send_signal(signal.SIGTERM)
        _, err = service.communicate(timeout=GUARD)
    return service.returncode, first + err, answered


class DocumentedExamples(unittest.TestCase):
    def test_the_documents_have_examples(self):
        places = {where for where, _ in all_examples()}
        for command in commands():
            self.assertIn(f"kvpay {command} --help", places)
        self.assertIn("kvpay.1", places)
        self.assertIn(os.path.join("tools", "kvpay", "README.md"), places)

    def test_every_example_runs_on_the_examples(self):
        for where, command in all_examples():
            with self.subTest(where=where, command=command), tempfile.TemporaryDirectory() as work:
                os.symlink(os.path.join(ARGS.source, "examples"), os.path.join(work, "examples"))
                line = re.sub(r"^(build/tools/kvpay/)?kvpay", "", command)
                if line.split()[0] == "serve":
                    status, err, answered = run_service(line, work)
                    self.assertEqual((status, answered), (0, True), err)
                    continue
                run = subprocess.run(f"{ARGS.kvpay} {line}", shell=True, cwd=work, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=GUARD)
                allowed = (0, 1) if line.split()[0] in ("compare", "diff") else (0,)
                self.assertIn(run.returncode, allowed, run.stderr)
                self.assertNotIn("Try 'kvpay", run.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kvpay", required=True)
    parser.add_argument("--man", required=True)
    parser.add_argument("--source", required=True)
    known, rest = parser.parse_known_args()
    ARGS.kvpay, ARGS.man, ARGS.source = (os.path.abspath(known.kvpay), os.path.abspath(known.man),
                                         os.path.abspath(known.source))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=1)
