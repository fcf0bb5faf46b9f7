#!/usr/bin/env python3
"""Runs every example shown in the documentation and compares its output.

    doc_examples.py BIN_DIR REPO_DIR

An example is a line "$ command" inside a fenced block of README.md,
examples/README.md or docs/method.md, followed by its output up to the next
"$ " line or the end of the block. The command runs under bash in the
folder of its document, with BIN_DIR first on PATH; its standard output and
then its standard error must equal the shown output exactly.
"""
import os
import subprocess
import sys

bin_dir, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
DOCS = ["README.md", "examples/README.md", "docs/method.md"]


def examples(text):
    """(line number, command, expected output) for each example."""
    found, block, cmd = [], False, None
    for n, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            if cmd:
                found.append(cmd)
            block, cmd = not block, None
        elif block and line.startswith("$ "):
            if cmd:
                found.append(cmd)
            cmd = (n, line[2:], "")
        elif block and cmd:
            cmd = (cmd[0], cmd[1], cmd[2] + line + "\n")
    return found


env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
checked, bad = 0, 0
for doc in DOCS:
    path = os.path.join(repo, doc)
    if not os.path.exists(path):
        continue
    for n, cmd, want in examples(open(path).read()):
        r = subprocess.run(["bash", "-c", cmd], cwd=os.path.dirname(path), env=env,
                           capture_output=True, text=True)
        checked += 1
        if r.stdout + r.stderr != want:
            bad += 1
            print("%s:%d: $ %s\n--- shown\n%s--- got\n%s%s" % (doc, n, cmd, want, r.stdout, r.stderr))
print("%d examples, %d differ" % (checked, bad))
sys.exit(1 if bad or checked == 0 else 0)
