"""The wheel of the staged module: the package the CMake build staged in
BUILD/python/kvpay (BUILD: $KVPAY_BUILD_DIR, else ../build beside this
file), with the shared library and the formats library in it, tagged for
this interpreter and platform since it carries native code. The version is
the staged module's, which the build wrote from the project's version.
setuptools' own build files go under BUILD/python/wheel, not here."""

import os
import re

from setuptools import setup
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.environ.get("KVPAY_BUILD_DIR")
                        or os.path.join(HERE, os.pardir, "build"))
STAGED = os.path.join(BUILD, "python", "kvpay")


def staged_version():
    try:
        with open(os.path.join(STAGED, "_build.py")) as f:
            found = re.search(r'^VERSION = "([^"]+)"$', f.read(), re.M)
    except FileNotFoundError:
        found = None
    if not found:
        raise SystemExit("setup.py: no staged module in %s: build the project first "
                         "(cmake --preset default && cmake --build --preset default), or set "
                         "KVPAY_BUILD_DIR to its build folder" % STAGED)
    return found.group(1)


class NativeDistribution(Distribution):
    """A distribution of native code: the wheel names the interpreter and
    platform it was built for."""

    def has_ext_modules(self):
        return True


work = os.path.join(BUILD, "python", "wheel")
os.makedirs(work, exist_ok=True)
setup(
    version=staged_version(),
    packages=["kvpay"],
    package_dir={"kvpay": os.path.relpath(STAGED, HERE)},
    package_data={"kvpay": ["*.so", "*.so.*", "py.typed", "*.pyi"]},
    distclass=NativeDistribution,
    zip_safe=False,
    options={"build": {"build_base": os.path.join(work, "build")},
             "egg_info": {"egg_base": work}},
)
