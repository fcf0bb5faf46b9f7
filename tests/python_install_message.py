#!/usr/bin/env python3
"""pip on an interpreter that lacks NumPy stops with a message naming it.

    python_install_message.py REPO_DIR

Makes a virtual environment of this interpreter without its site-packages
(so without NumPy), runs pip on REPO_DIR/python with and without build
isolation, offline, and checks that each stops with the build's own line
naming NumPy and its Debian package, not setuptools' 'bdist_wheel' error.
"""
import os
import subprocess
import sys
import tempfile

repo = os.path.abspath(sys.argv[1])
failures = []
with tempfile.TemporaryDirectory() as tmp:
    env_dir = os.path.join(tmp, "bare")
    made = subprocess.run([sys.executable, "-m", "venv", env_dir], capture_output=True, text=True)
    if made.returncode != 0:
        print("no virtual environment (python3-venv missing?): %s" % made.stderr.strip())
        sys.exit(77)
    pip = [os.path.join(env_dir, "bin", "python"), "-m", "pip", "install", "--no-input"]
    env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    for flags in (["--no-build-isolation", "--no-deps"], []):
        r = subprocess.run(pip + flags + [os.path.join(repo, "python")], env=env, cwd=tmp,
                           capture_output=True, text=True, timeout=300)
        out = r.stdout + r.stderr
        said = [ln.strip() for ln in out.splitlines() if "orvith: cannot build" in ln]
        how = "pip install %s./python" % "".join(f + " " for f in flags)
        if r.returncode == 0:
            failures.append("%s: succeeded without NumPy" % how)
        elif len(said) != 1 or "NumPy (Debian: python3-numpy)" not in said[0]:
            failures.append("%s: no line naming NumPy and python3-numpy:\n%s" % (how, out))
        elif "bdist_wheel" in out:
            failures.append("%s: still mentions bdist_wheel:\n%s" % (how, out))
print("\n".join(failures) or "both installs stop naming NumPy and python3-numpy")
sys.exit(1 if failures else 0)
