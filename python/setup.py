# Builds the extension orvith._core with the project's CMake build (the
# engine needs Highway, which CMake already finds), from the
# sources one folder up. Nothing is downloaded.
#   ORVITH_BUILD_JOBS  parallel compile jobs (default: all cores)
import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent
# The one version of the project, its CMake project() line.
VERSION = re.search(r"^project\(orvith VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(),
                    re.MULTILINE).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        out = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("ORVITH_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DORVITH_PYTHON=ON", "-DBUILD_TESTING=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}",
                        f"-DORVITH_PYTHON_OUTPUT_DIR={out}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_core", "-j", jobs], check=True)


setup(version=VERSION, ext_modules=[Extension("orvith._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
