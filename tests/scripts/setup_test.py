"""scripts/setup against stand-ins for dpkg-query, apt-get and sudo: what it
installs, through what, and what it prints.

Each run gets a PATH of its own holding only the stand-ins and the few real
programs the script uses, so no package is ever installed.

  setup_test.py SCRIPT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# dpkg-query -W -f='${Package} ${Status}\n' PKG...: the packages named in
# $INSTALLED as installed, nothing for the others (as dpkg for an unknown name).
DPKG_QUERY = """#!/bin/sh
shift 2
rc=0
for p in "$@"; do
  case " $INSTALLED " in
    *" $p "*) echo "$p install ok installed" ;;
    *) echo "dpkg-query: no packages found matching $p" >&2; rc=1 ;;
  esac
done
exit $rc
"""
# Records each call and the user it ran as.
APT_GET = """#!/bin/sh
echo "apt-get uid=$(id -u) $*" >> "$LOG"
"""
# Records the command it was given and runs it (as the same user).
SUDO = """#!/bin/sh
echo "sudo $*" >> "$LOG"
[ "$1" = -n ] && shift
exec "$@"
"""


class Setup(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        os.chmod(self.dir, 0o755)
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        self.log = os.path.join(self.dir, "log")
        for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET)):
            self.stub(name, text)
        for tool in ("bash", "env", "grep", "sed", "id", "sh", "true"):
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def stub(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def packages(self, *groups):
        out = subprocess.run([SCRIPT, "--list", *groups], check=True, capture_output=True,
                             text=True).stdout
        return out.split()

    def run_setup(self, installed, *args, user=None):
        env = {"PATH": self.bin, "INSTALLED": " ".join(installed), "LOG": self.log}
        command = ["bash", SCRIPT, *args]
        if user is not None:
            command = [shutil.which("setpriv"), f"--reuid={user}", f"--regid={user}", "--clear-groups",
                       *command]
        done = subprocess.run(command, env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = f.read().splitlines()
        return done, calls

    def test_nothing_missing_prints_nothing_and_installs_nothing(self):
        done, calls = self.run_setup(self.packages())
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        self.assertEqual(calls, [])

    def test_installs_only_what_is_missing_after_an_update(self):
        everything = self.packages()
        missing = ["libcli11-dev", "gnucobol3"]
        done, calls = self.run_setup([p for p in everything if p not in missing])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertIn("installing libcli11-dev gnucobol3", done.stderr)
        uid = os.geteuid()
        self.assertEqual(calls[-2:], [
            f"apt-get uid={uid} update -qq",
            f"apt-get uid={uid} install -y -qq --no-install-recommends libcli11-dev gnucobol3"])

    def test_groups_limit_what_is_looked_at(self):
        done, calls = self.run_setup([], "tool")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(calls[-1].endswith("install -y -qq --no-install-recommends "
                                           "libcli11-dev libsimdjson-dev libboost-dev libjs-chart.js "
                                           "zlib1g-dev libzstd-dev"),
                        calls)
        self.assertEqual(self.packages("build", "tool"),
                         ["cmake", "g++", "make", "pkg-config", "libssl-dev", "libcli11-dev",
                          "libsimdjson-dev", "libboost-dev", "libjs-chart.js", "zlib1g-dev",
                          "libzstd-dev"])

    def test_unknown_group_is_a_usage_error(self):
        done, calls = self.run_setup([], "nonesuch")
        self.assertEqual(done.returncode, 2)
        self.assertIn("unknown group 'nonesuch'", done.stderr)
        self.assertEqual(calls, [])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to run the script as another user")
    def test_not_root_installs_through_sudo(self):
        self.stub("sudo", SUDO)
        os.chmod(self.dir, 0o777)
        everything = self.packages()
        done, calls = self.run_setup([p for p in everything if p != "valgrind"],
                                     user=65534)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "
                      "--no-install-recommends valgrind", calls)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to run the script as another user")
    def test_not_root_without_sudo_prints_the_command(self):
        os.chmod(self.dir, 0o777)
        everything = self.packages()
        done, calls = self.run_setup([p for p in everything if p != "valgrind"],
                                     user=65534)
        self.assertEqual(done.returncode, 1)
        self.assertIn("apt-get update && apt-get install -y -qq --no-install-recommends "
                      "valgrind", done.stderr)
        self.assertEqual(calls, [])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
