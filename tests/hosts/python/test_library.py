"""Finding the shared library and refusing one that is not ours."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import kvpay
from kvpay import _library


def import_with(library):
    """Imports kvpay in a fresh interpreter with KVPAY_LIBRARY set; returns
    (exit status, stderr)."""
    env = dict(os.environ, KVPAY_LIBRARY=library)
    p = subprocess.run([sys.executable, "-c", "import kvpay; print(kvpay.calc_version())"],
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return p.returncode, p.stdout + p.stderr


class Loading(unittest.TestCase):
    def test_kvpay_library_names_the_library_to_load(self):
        status, output = import_with(kvpay.LIBRARY_PATH)
        self.assertEqual((status, output.strip()), (0, "C07.6"))

    def test_a_missing_kvpay_library_is_an_import_error_naming_the_variable(self):
        status, output = import_with("/nonexistent/libkvpay.so.0")
        self.assertNotEqual(status, 0)
        self.assertIn("LibraryError: kvpay: cannot load KVPAY_LIBRARY", output)
        self.assertIn("/nonexistent/libkvpay.so.0", output)

    def test_another_library_is_refused(self):
        status, output = import_with("libc.so.6")
        self.assertNotEqual(status, 0)
        self.assertIn("libc.so.6 is not the kvpay library", output)

    def test_a_module_without_its_formats_library_is_an_import_error_naming_it(self):
        package = os.path.dirname(kvpay.__file__)
        with tempfile.TemporaryDirectory() as where:
            shutil.copytree(package, os.path.join(where, "kvpay"),
                            ignore=shutil.ignore_patterns("libkvpay_formats*"))
            env = dict(os.environ, PYTHONPATH=where)
            p = subprocess.run([sys.executable, "-c", "import kvpay"], env=env,
                               capture_output=True, text=True)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("LibraryError: kvpay: cannot load the formats library", p.stderr)
        self.assertIn("libkvpay_formats.so", p.stderr)

    def test_a_library_of_another_version_is_refused(self):
        _library.check_version(kvpay.__version__, kvpay.__version__)
        with self.assertRaisesRegex(ImportError, "version 0.0.1 but this module is 0.1.0"):
            _library.check_version("0.0.1", "0.1.0")


if __name__ == "__main__":
    unittest.main()
