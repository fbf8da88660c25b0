"""The systemd unit of `kvpay serve` (kvpay-serve.service) and its settings
(/etc/default/kvpay-serve): the unit passes `systemd-analyze verify`
without a word (where that program is missing, its directives are still
checked below), runs as a dynamic user on a read-only system, and the
command it runs with the shipped settings starts the service."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from serve_support import ARGS, first_lines

UNIT = "tools/kvpay/serve/systemd/kvpay-serve.service"
SETTINGS = "tools/kvpay/serve/systemd/kvpay-serve.default"


def source(path):
    with open(os.path.join(ARGS.source, path), encoding="utf-8") as f:
        return f.read()


def directives(text):
    """{(section, key): [values]} of a unit file."""
    out, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(("#", ";")):
            continue
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key, _, value = line.partition("=")
        out.setdefault((section, key.strip()), []).append(value.strip())
    return out


def settings():
    """The variables the settings file sets, as a shell reads them."""
    values = {}
    for line in source(SETTINGS).splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            key, _, value = line.partition("=")
            words = shlex.split(value)
            values[key.strip()] = words[0] if words else ""
    return values


def exec_start_words(command, env):
    """The words systemd makes of ExecStart: ${NAME} one word, $NAME split at blanks."""
    words = []
    for word in command.split():
        braced = re.fullmatch(r"\$\{(\w+)\}", word)
        bare = re.fullmatch(r"\$(\w+)", word)
        if braced:
            words.append(env.get(braced.group(1), ""))
        elif bare:
            words.extend(env.get(bare.group(1), "").split())
        else:
            words.append(word)
    return words


class Unit(unittest.TestCase):
    def test_systemd_analyze_verify_says_nothing(self):
        analyze = shutil.which("systemd-analyze")
        if analyze is None:
            # Checked by the other tests of this file alone.
            return
        with tempfile.TemporaryDirectory() as d:
            # The unit as installed, running the binary built here.
            path = os.path.join(d, "kvpay-serve.service")
            with open(path, "w", encoding="utf-8") as f:
                f.write(source(UNIT).replace("/usr/bin/kvpay", os.path.abspath(ARGS.kvpay)))
            # --man=no: the unit's man page is the installed package's,
            # which this machine need not have.
            run = subprocess.run([analyze, "verify", "--man=no", path], capture_output=True, timeout=120)
        self.assertEqual((run.returncode, run.stdout + run.stderr), (0, b""))

    def test_the_directives_of_a_confined_service(self):
        d = directives(source(UNIT))
        for section, key, value in (
                ("Service", "DynamicUser", "yes"), ("Service", "ProtectSystem", "strict"),
                ("Service", "NoNewPrivileges", "yes"), ("Service", "ProtectHome", "yes"),
                ("Service", "PrivateTmp", "yes"), ("Service", "CapabilityBoundingSet", ""),
                ("Service", "EnvironmentFile", "-/etc/default/kvpay-serve"),
                ("Service", "KillSignal", "SIGTERM"), ("Install", "WantedBy", "multi-user.target")):
            with self.subTest(key=key):
                self.assertEqual(d.get((section, key)), [value])
        self.assertEqual(len(d[("Service", "ExecStart")]), 1)
        self.assertTrue(d[("Service", "ExecStart")][0].startswith("/usr/bin/kvpay serve "))
        # The stop outwaits the service's own grace for requests in flight.
        self.assertGreater(int(d[("Service", "TimeoutStopSec")][0]), 10)

    def test_the_shipped_settings_start_the_service(self):
        env = settings()
        self.assertRegex(env["KVPAY_LISTEN"], r"^127\.0\.0\.1:\d+$")  # loopback unless changed
        command = directives(source(UNIT))[("Service", "ExecStart")][0]
        words = exec_start_words(command, dict(env, KVPAY_LISTEN="127.0.0.1:0"))
        self.assertEqual(words[:4], ["/usr/bin/kvpay", "serve", "--listen", "127.0.0.1:0"])
        first, = first_lines(words[1:], 1)
        self.assertTrue(first.startswith("kvpay serve: listening on http://127.0.0.1:"), first)


if __name__ == "__main__":
    from serve_support import main
    main(__doc__)
