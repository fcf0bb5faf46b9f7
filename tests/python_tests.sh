#!/usr/bin/env bash
# The Python package as a user installs it: pip into a fresh virtual
# environment (offline, with the interpreter's own build tools), then its
# tests, with the package taken from the environment, not the checkout.
#   python_tests.sh SOURCE_DIR WORK_DIR ORVITH_DATA
# Exit 77 (skipped), outside CI, where the interpreter has no venv or pytest.
set -euo pipefail
src=$1 work=$2 data=$3
py=/usr/bin/python3; [ -x "$py" ] || py=$(command -v python3 || true)
if [ -z "$py" ] || ! "$py" -c 'import venv, pytest' 2>/dev/null; then
  # CI installs them (scripts/setup.sh): there a skip would hide a fault.
  if [ -n "${CI:-}" ]; then echo "python_tests: no Python with venv and pytest in CI" >&2; exit 1; fi
  echo "python_tests: no Python with venv and pytest; skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work"
# pip's build of the library runs beside other tests: a few jobs, not all.
export ORVITH_BUILD_JOBS=${ORVITH_BUILD_JOBS:-4}
"$py" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install -q --disable-pip-version-check --no-build-isolation --no-deps "$src/python"
# Any non-zero status fails, 5 (no tests collected) included.
cd "$work"
ORVITH_DATA=$data "$work/venv/bin/python" -P -m pytest -q -p no:cacheprovider "$src/python/tests"
# The package's metadata carries the library's version, the project's one.
"$work/venv/bin/python" -P -c '
import importlib.metadata, orvith
meta = importlib.metadata.version("orvith")
assert meta == orvith.__version__, (meta, orvith.__version__)'
