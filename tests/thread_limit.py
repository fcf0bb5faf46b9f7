#!/usr/bin/env python3
"""Both programs under an address-space limit that leaves room for only some
of the 64 threads they ask for: a run either gives the results of a
one-thread run (with a warning that it had fewer threads) or ends with the
program's own one-line message and status 1, never in a signal or another
library's message (running out of memory, or refused up front when the
storage cannot be had). Somewhere in the sweep of limits the threads fall short;
a data test then still completes (a power study's threads need more memory
than their stacks, about 12 MB each, so there the storage runs out first).

    thread_limit.py ORVITH_DATA ORVITH_POWER EXAMPLES_DIR

Exit status 0 when every check holds, 77 when they cannot run; each
failure is printed.
"""
import os
import random
import resource
import subprocess
import sys
import tempfile

DATA, POWER, EXAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
SERIES = os.path.join(tempfile.mkdtemp(), "series.txt")
with open(SERIES, "w") as f:  # enough work for every thread
    rng = random.Random(1)
    f.write("".join("%.6f\n" % rng.gauss(0, 1) for _ in range(3000)))
RUNS = {
    "orvith_data": [DATA, SERIES, "-B", "100", "--format=tsv"],
    "orvith_power": [POWER, "2", "1", "g", "110", "20", "4", "3", "--format=tsv"],
}
# 64 threads whatever the machine's cores: more stacks than the limits hold.
ENV = dict(os.environ, OMP_NUM_THREADS="64")
failures = []
# AddressSanitizer reserves terabytes of address space at start, which no
# address-space limit leaves room for: that build cannot run these cases.
if any(b"__asan_init" in open(p, "rb").read() for p in (DATA, POWER)):
    print("not run under AddressSanitizer")
    sys.exit(77)


def run(args, limit=None):
    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return subprocess.run(args, env=ENV, capture_output=True, preexec_fn=cap if limit else None)


for name, args in RUNS.items():
    alone = run(args + ["--threads=1"])
    if alone.returncode != 0:
        failures.append("%s on one thread: status %d" % (name, alone.returncode))
        continue
    short = short_and_done = 0
    for mb in list(range(12, 81, 4)) + list(range(96, 321, 16)):
        r = run(args + ["--threads=64"], mb << 20)
        lines = r.stderr.decode(errors="replace").splitlines()
        warned = [l for l in lines if l.startswith(name + ": warning: fewer threads than asked for (asked for 64 ")]
        short += bool(warned)
        if r.returncode == 0:
            if r.stdout != alone.stdout:
                failures.append("%s at %d MB: other results than on one thread" % (name, mb))
            short_and_done += bool(warned)
        elif not (r.returncode == 1 and alone.stdout.startswith(r.stdout) and lines
                  and lines[-1 - len(warned)].startswith(name + ": ")
                  and (lines[-1 - len(warned)].endswith(": out of memory")
                       or ": cannot obtain storage for " in lines[-1 - len(warned)])):
            failures.append("%s at %d MB: status %d, stderr ends %r" % (name, mb, r.returncode, lines[-3:]))
    # A power study's threads each need far more than a stack, so its
    # storage check refuses them up front; a test's fit on fewer.
    if name == "orvith_data" and not short:
        failures.append("%s: no limit gave fewer threads" % name)
    if name == "orvith_data" and not short_and_done:
        failures.append("%s: no limit gave fewer threads and a complete run" % name)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
