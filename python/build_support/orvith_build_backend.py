"""The package's build backend: setuptools, once the build tools are known.

Nothing is downloaded: the build uses the interpreter's own setuptools,
wheel, pybind11 and NumPy, and CMake from PATH. Where one is missing the
build stops naming it and the Debian package that provides it, rather than
with setuptools' "invalid command 'bdist_wheel'" much later.
"""
import glob
import importlib.util
import os
import shutil
import site
import sys


def _see_own_packages():
    """Puts back the interpreter's site-packages that pip's isolated build hides."""
    for d in site.getsitepackages():
        if os.path.isdir(d) and d not in sys.path:
            site.addsitedir(d)


def _has(module):
    try:
        return importlib.util.find_spec(module) is not None
    except (ImportError, ValueError):
        return False


def _pybind11_found():
    if _has("pybind11"):
        return True
    prefixes = ["/usr", "/usr/local", sys.prefix, sys.base_prefix]
    return any(glob.glob(os.path.join(p, d, "pybind11", "pybind11Config.cmake"))
               for p in prefixes for d in ("lib/cmake", "share/cmake", "lib/*/cmake"))


def missing():
    """(what, Debian package) for each build tool this interpreter lacks."""
    lack = []
    if not _has("setuptools"):
        lack.append(("setuptools", "python3-setuptools"))
    elif not _has("wheel") and not _has("setuptools.command.bdist_wheel"):
        lack.append(("wheel", "python3-wheel"))
    if not _pybind11_found():
        lack.append(("pybind11", "pybind11-dev or python3-pybind11"))
    if not _has("numpy"):
        lack.append(("NumPy", "python3-numpy"))
    if shutil.which("cmake") is None:
        lack.append(("CMake", "cmake"))
    return lack


_see_own_packages()
_lack = missing()
if _lack:
    sys.exit("orvith: cannot build with %s, which lacks %s; install %s, or build with "
             "Debian's Python: /usr/bin/python3 -m venv --system-site-packages ENV && "
             "ENV/bin/pip install --no-build-isolation --no-deps ./python"
             % (sys.executable, ", ".join(w for w, _ in _lack),
                ", ".join("%s (Debian: %s)" % (w, p) for w, p in _lack)))

from setuptools.build_meta import *  # noqa: E402,F401,F403
from setuptools import build_meta as _setuptools  # noqa: E402


# setuptools would ask pip for wheel, which is here already; asking would
# make an isolated build reach for the network.
def get_requires_for_build_wheel(config_settings=None):
    _setuptools.get_requires_for_build_wheel(config_settings)
    return []


def get_requires_for_build_sdist(config_settings=None):
    _setuptools.get_requires_for_build_sdist(config_settings)
    return []


def get_requires_for_build_editable(config_settings=None):
    _setuptools.get_requires_for_build_editable(config_settings)
    return []
