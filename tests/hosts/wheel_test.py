#!/usr/bin/env python3
"""The module's wheel: built offline from python/ out of the staged module,
named for its version, interpreter and platform, carrying both shared
libraries and the type hints; installed into a fresh venv, where it prices
the examples as the tool does, and where its hints pass a typed caller and
catch a wrong one.

  wheel_test.py PYTHON SOURCE_DIR BUILD_DIR VERSION TOOL WORK_DIR

Run it after a build whose staged module holds nothing but what the build
put there (a file left over from an older build would be carried too).
"""

import os
import re
import shutil
import subprocess
import sys
import zipfile

CARRIED = ["kvpay/libkvpay.so.0", "kvpay/libkvpay_formats.so", "kvpay/py.typed",
           "kvpay/__init__.pyi", "kvpay/dask.pyi", "kvpay/_build.py"]

# Run in the venv: the examples priced by the installed module.
PRICE_EXAMPLES = r"""
import csv, json, os, sys
from decimal import Decimal
import kvpay
examples, tool_output, output = sys.argv[1:]
here = os.path.realpath(sys.prefix)
for name, path in (("module", kvpay.__file__), ("library", kvpay.LIBRARY_PATH)):
    if not os.path.realpath(path).startswith(here + os.sep):
        raise SystemExit("the %s is not the venv's: %s" % (name, path))
status = kvpay.price_file(os.path.join(examples, "claims.csv"), output)
with open(output, "rb") as mine, open(tool_output, "rb") as theirs:
    if mine.read() != theirs.read():
        raise SystemExit("price_file's output is not the tool's")
with open(os.path.join(examples, "claims.csv"), newline="") as f:
    claims = list(csv.DictReader(f))
with open(os.path.join(examples, "claims.expected.jsonl")) as f:
    expected = [json.loads(line, parse_float=Decimal, parse_int=Decimal) for line in f]
priced = 0
for fields, row in zip(claims, expected):
    if "error" in row:
        continue
    mine = {k: str(v) for k, v in kvpay.price(fields).items()}
    if mine != {k: str(v) for k, v in row.items() if v is not None}:
        raise SystemExit("claim %s: %s, expected %s" % (fields.get("id"), mine, row))
    priced += 1
from kvpay import _many
print("status %d, %d claims as expected, %s" % (
    status, priced, "claims and results in C" if _many._bulk else "in Python"))
"""

TYPED_CALLER = """
from decimal import Decimal
import kvpay
out = kvpay.price_many([{"day_count": "3"}], jobs=1)
total: Decimal | str = out[0]["return_code"]
fields: int = len(kvpay.FIELDS)
code: str | None = kvpay.outcome("00")
priced = kvpay.dask.price
"""
WRONG_CALLERS = [("price_many(jobs='x')", 'import kvpay\nkvpay.price_many([], jobs="x")\n'),
                 ("price_frame(figures='text')",
                  'import kvpay\nkvpay.price_frame(None, figures="text")\n'),
                 ("a number from outcome()", 'import kvpay\nn: int = kvpay.outcome("00")\n')]


def run(*command, **options):
    p = subprocess.run(command, capture_output=True, text=True, **options)
    if p.returncode != 0:
        raise SystemExit("%s: exit status %d\n%s%s"
                         % (" ".join(command), p.returncode, p.stdout, p.stderr))
    return p


def main():
    python, source, build, version, tool, work = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, KVPAY_BUILD_DIR=build)
    env.pop("PYTHONPATH", None)

    dist = os.path.join(work, "dist")
    run(python, "-m", "build", "--wheel", "--no-isolation", "--outdir", dist,
        os.path.join(source, "python"), env=env)
    tag = run(python, "-c", "import sys; print('cp%d%d' % sys.version_info[:2])").stdout.strip()
    wheels = os.listdir(dist)
    name = r"kvpay-%s-%s-%s-linux_x86_64\.whl" % (re.escape(version), tag, tag)
    if len(wheels) != 1 or not re.fullmatch(name, wheels[0]):
        raise SystemExit("the wheels %s are not one of the name %s" % (wheels, name))
    wheel = os.path.join(dist, wheels[0])
    # What the build staged (the extension too, where it was built) and the hints.
    staged = os.path.join(build, "python", "kvpay")
    carried = set(CARRIED) | {"kvpay/" + n for n in os.listdir(staged) if n != "__pycache__"}
    missing = carried - set(zipfile.ZipFile(wheel).namelist())
    if missing:
        raise SystemExit("the wheel lacks %s" % sorted(missing))
    if os.path.exists(os.path.join(source, "python", "kvpay.egg-info")):
        raise SystemExit("building the wheel wrote into the source tree")

    venv = os.path.join(work, "venv")
    run(python, "-m", "venv", venv, env=env)
    venv_python = os.path.join(venv, "bin", "python")
    run(venv_python, "-m", "pip", "install", "--no-index", "--no-deps", "--quiet", wheel, env=env)

    examples = os.path.join(source, "examples")
    tool_output = os.path.join(work, "tool.csv")
    p = subprocess.run([tool, "price", "--quiet", os.path.join(examples, "claims.csv"), "-o",
                        tool_output])
    if p.returncode not in (0, 1):
        raise SystemExit("kvpay price: exit status %d" % p.returncode)
    print(run(venv_python, "-c", PRICE_EXAMPLES, examples, tool_output,
              os.path.join(work, "module.csv"), env=env, cwd=work).stdout.strip())

    mypy = shutil.which("mypy")
    if mypy is None:
        print("mypy is not installed: the type hints are not checked")
        return
    checks = [("a typed caller", TYPED_CALLER, True)] + [(n, c, False) for n, c in WRONG_CALLERS]
    for name, code, fine in checks:
        path = os.path.join(work, "caller.py")
        with open(path, "w") as f:
            f.write(code)
        p = subprocess.run([mypy, "--python-executable", venv_python, "--no-incremental",
                            "--strict", path], capture_output=True, text=True, env=env, cwd=work)
        if (p.returncode == 0) != fine:
            raise SystemExit("mypy on %s: exit status %d, expected %s\n%s%s"
                             % (name, p.returncode, "0" if fine else "an error", p.stdout,
                                p.stderr))
    print("type hints: %d callers checked with mypy" % len(checks))


if __name__ == "__main__":
    main()
