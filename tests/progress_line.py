#!/usr/bin/env python3
"""orvith_data's progress line: on a terminal a long test shows one line
rewritten in place and clears it at the end; a pipe, --quiet or a short
test shows none, and the other lines are those of a run without it.

    progress_line.py ORVITH_DATA
"""
import os
import pty
import random
import re
import subprocess
import sys
import tempfile
import termios

PROG = os.path.abspath(sys.argv[1])
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def start(args, terminal):
    """The program with standard error on a pseudo-terminal (or a pipe)."""
    if not terminal:
        p = subprocess.Popen([PROG] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return p, None
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST  # line ends as written, not turned into \r\n
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    p = subprocess.Popen([PROG] + args, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    return p, master


def finish(p, master):
    if master is None:
        out, err = p.communicate()
        return p.returncode, out.decode(), err.decode()
    err = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal's last writer has gone
            break
        if not chunk:
            break
        err += chunk
    os.close(master)
    out = p.stdout.read()
    p.wait()
    return p.returncode, out.decode(), err.decode()


with tempfile.TemporaryDirectory() as tmp:
    rnd = random.Random(1)
    series = os.path.join(tmp, "long.txt")
    open(series, "w").write("\n".join("%.6f" % rnd.gauss(0, 1) for _ in range(3000)) + "\n")
    # A hundred values: done within the half second before any line, in any
    # build, the sanitizers' too.
    short = os.path.join(tmp, "short.txt")
    open(short, "w").write("\n".join("%.6f" % rnd.gauss(0, 1) for _ in range(100)) + "\n")
    # Some seconds on one thread: long enough to be shown.
    long_run = ["--threads=1", "-B", "1500", series]
    runs = {name: start(args, terminal) for name, args, terminal in (
        ("terminal", long_run, True), ("pipe", long_run, False), ("quiet", ["--quiet"] + long_run, True),
        ("short", ["-B", "30", short], True))}
    got = {name: finish(*run) for name, run in runs.items()}

    status, out, err = got["terminal"]
    shown = [l for l in re.findall(r"\r([^\r\n]*)", err) if "replicates" in l]
    check(status == 0 and shown, "no progress line on a terminal: %r" % err[:300])
    check(all(re.fullmatch(r"\d+ of 1500 replicates, about (\d+ s|\d+ min \d\d s) left *", l) for l in shown),
          "progress line: %r" % shown[:3])
    done = [int(l.split()[0]) for l in shown]
    check(done == sorted(done) and all(0 < d < 1500 for d in done), "replicates done: %r" % done)
    widest = max([len(l.rstrip()) for l in shown] or [1])
    check(err.endswith("\r" + " " * widest + "\rp-value: " + got["pipe"][2].split("p-value: ")[-1]),
          "the line is not cleared before the p-value: %r" % err[-200:])
    # Without the line, the terminal's text is the pipe's.
    check(re.sub(r"(\r[^\r\n]*)+\r", "", err) == got["pipe"][2] and out == got["pipe"][1],
          "terminal and pipe differ beyond the line:\n%r\n%r" % (err[-300:], got["pipe"][2]))
    for name in ("pipe", "quiet", "short"):
        status, out, err = got[name]
        check(status == 0 and "\r" not in err and "replicates" not in err, "%s run shows a line: %r" % (name, err[:200]))
    check(got["quiet"][2] == got["pipe"][2].split("3000 values read\n")[1], "--quiet on a terminal: %r" % got["quiet"][2])

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
