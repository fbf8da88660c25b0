#!/usr/bin/env python3
"""Tests of the man page and the bash completion that the build writes from
the tool's command definitions: each names every command and every option
that the help of each command lists, and nothing else; the page renders
without a warning; the completion offers commands, options, the values of
options with a fixed set, and files where files go.

  cli_docs_test.py --man build/tools/kvpay/kvpay.1 \
                   --completion build/tools/kvpay/kvpay.bash-completion \
                   --kvpay build/tools/kvpay/kvpay --examples examples --generator tests/tools/gen_claims.py
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import unittest

from cli_support import TempDir, kvpay, main

PATHS = argparse.Namespace()
OPTION = re.compile(r"^  (-[-\w]+(?:,-[-\w]+)*)(?: (\S+))?", re.M)


def commands():
    """The commands the program's help lists."""
    _, out, _ = kvpay("--help")
    section = out.decode().split("Subcommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines() if line.strip()]


def help_options(*command):
    """{option name: its value text or None}, as the help of command lists them."""
    _, out, _ = kvpay(*command, "--help")
    section = out.decode().split("Options:\n", 1)[1].split("\n\n", 1)[0]
    options = {}
    for names, value in OPTION.findall(section):
        for name in names.split(","):
            options[name] = value or None
    return options


def complete(line):
    """What the completion offers for the last word of line (after its
    space when it ends in one)."""
    words = shlex.split(line) + ([""] if line.endswith(" ") else [])
    script = (f"source {shlex.quote(PATHS.completion)}\n"
              f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})\n"
              f"COMP_CWORD={len(words) - 1}\n"
              "_kvpay\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    run = subprocess.run(["bash", "--norc", "-c", script], capture_output=True, text=True, cwd=PATHS.cwd)
    assert run.returncode == 0, run.stderr
    return sorted(w for w in run.stdout.splitlines() if w)


class ManPage(unittest.TestCase):
    def setUp(self):
        with open(PATHS.man, encoding="utf-8") as f:
            self.page = f.read()
        self.shown = subprocess.run(["man", "-l", "-P", "cat", PATHS.man], capture_output=True, text=True,
                                    env=dict(os.environ, MANWIDTH="100")).stdout

    def test_it_renders_without_a_warning(self):
        run = subprocess.run(["groff", "-man", "-ww", "-z", PATHS.man], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (0, ""))

    def test_every_command_and_option_of_the_help_is_on_the_page(self):
        sections = re.split(r"^   kvpay (\w+)$", self.shown.split("\nCOMMANDS\n", 1)[1], flags=re.M)
        documented = dict(zip(sections[1::2], sections[2::2]))
        self.assertEqual(list(documented), commands())
        for command, text in documented.items():
            listed = set(re.findall(r"^       (-[-\w]+(?:, -[-\w]+)*)", text, re.M))
            names = {n for entry in listed for n in entry.split(", ")}
            self.assertEqual(names, set(help_options(command)), command)
            self.assertIn(f"kvpay {command} [options]", self.shown)

    def test_the_help_footers_are_on_the_page(self):
        for command in commands():
            _, out, _ = kvpay(command, "--help")
            for line in out.decode().splitlines():
                if line.startswith("Example: ") or line.startswith("Exit status"):
                    self.assertIn(line, self.shown, command)


class Completion(TempDir):
    def setUp(self):
        super().setUp()
        PATHS.cwd = self.dir
        for name in ("claims.csv", "claims.jsonl", "notes.txt"):
            self.write(name, "")

    def test_commands_and_each_commands_options(self):
        self.assertEqual(complete("kvpay "), sorted(commands()))
        self.assertEqual(complete("kvpay c"), sorted(c for c in commands() if c.startswith("c")))
        for command in commands():
            self.assertEqual(complete(f"kvpay {command} -"), sorted(help_options(command)), command)
        self.assertEqual(complete("kvpay -"), sorted(help_options()))

    def test_the_values_of_options(self):
        for command in commands():
            for option, value in help_options(command).items():
                if value is None:
                    continue
                offered = complete(f"kvpay {command} {option} ")
                choices = re.search(r"\{(.*)\}", value)
                if choices:
                    expected = sorted(choices.group(1).split(","))
                elif value == "FILE":
                    expected = ["claims.csv", "claims.jsonl", "notes.txt"]
                else:
                    expected = []
                self.assertEqual(offered, expected, (command, option))

    def test_files_where_the_command_takes_them(self):
        self.assertEqual(complete("kvpay price claims."), ["claims.csv", "claims.jsonl"])
        self.assertEqual(complete("kvpay compare --key id claims.csv n"), ["notes.txt"])
        self.assertEqual(complete("kvpay codes "), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--man", required=True)
    parser.add_argument("--completion", required=True)
    known, rest = parser.parse_known_args()
    PATHS.man, PATHS.completion = os.path.abspath(known.man), os.path.abspath(known.completion)
    sys.argv = [sys.argv[0], *rest]
    main(__doc__.splitlines()[0], verbosity=1)
