"""What the end-to-end tests of the kvpay binary share: their command line
(--kvpay, --examples, --generator), running the tool, the example files."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest


class _Paths:
    kvpay = None
    examples = None
    generator = None


# Filled by main() before any test runs.
ARGS = _Paths()

# The longest wait for a run of the tool that should end at once: it bounds
# a hang and is never reached otherwise, however slow or loaded the machine.
GUARD = 120


def kvpay(*args, stdin=None):
    """Runs the tool; returns (exit status, stdout bytes, stderr text)."""
    run = subprocess.run([ARGS.kvpay, *args], input=stdin, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode("utf-8", "replace")


def example(name):
    return os.path.join(ARGS.examples, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lines_of(path):
    """The lines of a UTF-8 file, each with its line end."""
    return read(path).decode("utf-8").splitlines(keepends=True)


def files_written_in(pid, directory):
    """The files that process pid has open for writing in directory, as
    /proc paths that read them: also a file without a name yet (O_TMPFILE),
    which no listing of the directory shows."""
    directory = os.path.realpath(directory)
    found = []
    fds = f"/proc/{pid}/fd"
    for fd in sorted(os.listdir(fds), key=int):
        try:
            target = os.readlink(os.path.join(fds, fd))
            with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                flags = int(next(line for line in info if line.startswith("flags:")).split()[1], 8)
        except OSError:  # closed meanwhile
            continue
        if os.path.dirname(target) == directory and flags & os.O_ACCMODE != os.O_RDONLY:
            found.append(os.path.join(fds, fd))
    return found


def compare_json(*args, stdin=None):
    """Runs `kvpay compare --json`; returns (exit status, the report or None, stderr text)."""
    status, out, err = kvpay("compare", "--json", *args, stdin=stdin)
    return status, json.loads(out) if out else None, err


class TempDir(unittest.TestCase):
    """A test case with a temporary directory to write input files into."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path


def main(description, verbosity=2):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--kvpay", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--generator", required=True)
    parsed, rest = parser.parse_known_args()
    ARGS.kvpay, ARGS.examples, ARGS.generator = parsed.kvpay, parsed.examples, parsed.generator
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=verbosity)
