#!/usr/bin/env python3
"""Builds the Debian packages of a build with cpack and checks them with
dpkg-deb: each package's files, control fields and documentation, and that
every file `cmake --install` installs is in exactly one package.

  check_debs.py --build build --source . --work DIR --cpack cpack --cmake cmake --version 0.1.0
"""

import argparse
import fnmatch
import glob
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import unittest

ARGS = None

# Package: (files it must hold, relative to /usr, as patterns; files it must
# not hold; what Depends must name).
PACKAGES = {
    "libkvpay0": (["lib*/libkvpay.so.0", "lib*/libkvpay.so.0.*"],
                  ["include/*", "lib*/libkvpay.a", "lib*/libkvpay.so", "bin/*"], []),
    "libkvpay-dev": (["include/kvpay/kvpay.h", "include/kvpay/kvpay.hpp", "lib*/libkvpay.a",
                      "lib*/libkvpay.so", "lib*/pkgconfig/kvpay.pc",
                      "lib*/cmake/kvpay/kvpayConfig.cmake",
                      "lib*/cmake/kvpay/kvpayConfigVersion.cmake"],
                     ["lib*/libkvpay.so.0*", "bin/*"], ["libkvpay0 (= {version})"]),
    "kvpay": (["bin/kvpay", "share/man/man1/kvpay.1", "share/bash-completion/completions/kvpay",
               "lib/systemd/system/kvpay-serve.service"],
              ["lib*/*.so*", "include/*"], []),
    "python3-kvpay": (["lib/python3/dist-packages/kvpay/__init__.py",
                       "lib/python3/dist-packages/kvpay/_build.py",
                       "lib/python3/dist-packages/kvpay/libkvpay_formats.so"],
                      ["lib*/libkvpay.so*", "bin/*"], ["libkvpay0 (= {version})", "python3"]),
}


def postgresql_package(major):
    """The extension's package for a server's major version, in PACKAGES' form."""
    extension = "share/postgresql/%s/extension/" % major
    return ("postgresql-%s-kvpay" % major,
            (["lib/postgresql/%s/lib/kvpay.so" % major, extension + "kvpay.control",
              extension + "kvpay--*.sql"],
             ["include/*", "bin/*", "lib*/libkvpay.so*"], ["postgresql-%s" % major]))


def run(*command, **options):
    done = subprocess.run(command, capture_output=True, **options)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(command), done.returncode,
                                                        done.stdout.decode(errors="replace"),
                                                        done.stderr.decode(errors="replace")))
    return done.stdout


def members(deb):
    """{path under /: tarfile member} of a package's files."""
    data = tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", "--fsys-tarfile", deb)))
    return {os.path.normpath(m.name).lstrip("./"): (m, data) for m in data.getmembers()}


def control(deb, field):
    return run("dpkg-deb", "-f", deb, field).decode().strip()


def cache_value(name):
    with open(os.path.join(ARGS.build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].rstrip("\n")
    raise AssertionError("%s is not in the cache" % name)


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        out = os.path.join(ARGS.work, "packages")
        run(ARGS.cpack, "-G", "DEB", "-B", out, cwd=ARGS.build)
        cls.debs = {}
        for deb in glob.glob(os.path.join(out, "*.deb")):
            cls.debs[control(deb, "Package")] = deb
        cls.files = {name: members(deb) for name, deb in cls.debs.items()}

    def test_the_library_is_split_as_debian_splits_libraries(self):
        for name, (present, absent, _) in PACKAGES.items():
            with self.subTest(package=name):
                self.assertIn(name, self.debs)
                paths = [p[len("usr/"):] for p in self.files[name] if p.startswith("usr/")]
                for pattern in present:
                    self.assertTrue(fnmatch.filter(paths, pattern), "%s lacks %s" % (name, pattern))
                for pattern in absent:
                    self.assertFalse(fnmatch.filter(paths, pattern),
                                     "%s holds %s" % (name, fnmatch.filter(paths, pattern)))

    def test_the_service_is_installed_not_enabled(self):
        deb = self.debs["kvpay"]
        self.assertIn("etc/default/kvpay-serve", self.files["kvpay"])
        self.assertIn("/etc/default/kvpay-serve", run("dpkg-deb", "--info", deb, "conffiles").decode().split())
        # No maintainer script that could enable or start the unit.
        listing = run("dpkg-deb", "--info", deb).decode()
        for script in ("postinst", "preinst"):
            self.assertNotIn(" " + script, listing)
        self.assertFalse([p for p in self.files["kvpay"] if "wants/" in p])

    def test_control_fields(self):
        maintainer = cache_value("KVPAY_PACKAGE_MAINTAINER")
        self.assertRegex(maintainer, r"^[^<>]+ <[^<> ]+@[^<> ]+>$")
        for name, deb in self.debs.items():
            with self.subTest(package=name):
                self.assertEqual(control(deb, "Version"), ARGS.version)
                self.assertEqual(control(deb, "Maintainer"), maintainer)
                self.assertEqual(control(deb, "Source"), "kvpay")
                self.assertTrue(control(deb, "Description"))
                depends = [d.strip() for d in control(deb, "Depends").split(",") if d.strip()]
                for needed in PACKAGES.get(name, ([], [], []))[2]:
                    self.assertIn(needed.format(version=ARGS.version), depends)

    def test_the_runtime_package_declares_its_library(self):
        shlibs = run("dpkg-deb", "--info", self.debs["libkvpay0"], "shlibs").decode()
        self.assertEqual(shlibs.split(), ["libkvpay", "0", "libkvpay0", "(=",
                                          ARGS.version + ")"])

    def test_every_package_has_its_copyright_and_changelog(self):
        for name, files in self.files.items():
            with self.subTest(package=name):
                doc = "usr/share/doc/%s/" % name
                self.assertIn(doc + "copyright", files)
                self.assertIn(doc + "changelog.Debian.gz", files)
                member, data = files[doc + "copyright"]
                copyright = data.extractfile(member).read().decode()
                self.assertTrue(copyright.startswith(
                    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
                for stanza_field in ("Upstream-Name: kvpay", "Files: *", "Copyright: ",
                                     "License: "):
                    self.assertIn("\n" + stanza_field, copyright)
                member, data = files[doc + "changelog.Debian.gz"]
                changelog = gzip.decompress(data.extractfile(member).read()).decode()
                # The newest entry is this version's, in Debian's format.
                self.assertRegex(changelog.splitlines()[0],
                                 r"^kvpay \(%s\) \S+; urgency=\w+$" % re.escape(ARGS.version))
                self.assertRegex(changelog, r"\n -- [^<>]+ <[^<>]+>  \w{3}, \d{2} \w{3} \d{4} "
                                            r"\d{2}:\d{2}:\d{2} [+-]\d{4}\n")

    def test_the_unpacked_packages_work(self):
        # Unpacked side by side, as dpkg would install them under /usr.
        root = os.path.join(ARGS.work, "root")
        for name in ("libkvpay0", "kvpay", "python3-kvpay"):
            run("dpkg-deb", "-x", self.debs[name], root)
        version = run(os.path.join(root, "usr/bin/kvpay"), "--version").decode()
        self.assertIn("C07.6", version)
        # The packaged module loads the packaged library and prices as the
        # build's own module does.
        script = ("import csv, sys, kvpay\n"
                  "claims = list(csv.DictReader(open(sys.argv[1])))\n"
                  "print(kvpay.LIBRARY_PATH)\n"
                  "print(kvpay.price_many(claims) == [kvpay.price(c) for c in claims])\n"
                  "print(repr(kvpay.price_many(claims)))\n")
        claims = os.path.join(ARGS.source, "examples", "claims.csv")
        outputs = []
        for path in (os.path.join(root, "usr/lib/python3/dist-packages"),
                     os.path.join(ARGS.build, "python")):
            env = dict(os.environ, PYTHONPATH=path, PYTHONDONTWRITEBYTECODE="1")
            env.pop("KVPAY_LIBRARY", None)
            outputs.append(run(sys.executable, "-c", script, claims, env=env).decode().split("\n"))
        packaged, built = outputs
        self.assertTrue(os.path.realpath(packaged[0]).startswith(os.path.realpath(root) + os.sep),
                        packaged[0])
        self.assertEqual(packaged[1:], built[1:])
        self.assertEqual(packaged[1], "True")

    def test_every_installed_file_is_in_exactly_one_package(self):
        # Installed under /usr into a staging folder, as the packages are
        # built: the extension's folders are the server's own, outside any
        # prefix, and must not be written on the machine that runs the test.
        stage = os.path.join(ARGS.work, "stage")
        run(ARGS.cmake, "--install", ARGS.build, "--prefix", "/usr",
            env=dict(os.environ, DESTDIR=stage))
        installed = set()
        for root, _, names in os.walk(stage):
            for n in names:
                installed.add(os.path.relpath(os.path.join(root, n), stage))
        owners = {}
        for name, files in self.files.items():
            for path, (member, _) in files.items():
                if not member.isdir():
                    owners.setdefault(path, []).append(name)
        for path in sorted(installed):
            with self.subTest(path=path):
                self.assertEqual(len(owners.get(path, [])), 1, owners.get(path))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--build", "--source", "--work", "--cpack", "--cmake", "--version"):
        parser.add_argument(option, required=True)
    parser.add_argument("--postgresql", default="",
                        help="the server's major version when the extension is built")
    ARGS, rest = parser.parse_known_args()
    if ARGS.postgresql:
        name, expected = postgresql_package(ARGS.postgresql)
        PACKAGES[name] = expected
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
