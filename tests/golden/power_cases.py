#!/usr/bin/env python3
"""Writes the golden cases of orvith_power and checks them against the program.

    power_cases.py PROGRAM          compare the program with every case (exit 1 on a difference)
    power_cases.py PROGRAM --write  (re)write the expected files

Studies that run take their report and progress text from power_oracle.py,
an independent recomputation (cases computed in parallel, some seconds
each); the messages of refused runs are written out here by hand.

power_odd_nsim is the case that pins the held normal deviate: with Nsim = 3
the run has drawn an odd number of normals when models 2, 5, 7, 11, 12 and
13 re-seed, so a deviate is held then. Recomputed with the deviate dropped
at each re-seed (power_oracle.py --clear-held) its report differs in models
5, 7 and 13.
"""
import io
import multiprocessing
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import power_oracle  # noqa: E402

P = "orvith_power: "
EMBED = "M = 3 and L = 10 give (M - 1) L = 20, which must be below 20: models 11 to 13 test series of 20 values\n"

# name, arguments, expected status, expected stderr (None: oracle run)
CASES = [
    ("power_odd_nsim", ["2", "1", "g", "110", "20", "3", "2"], 0, None),
    ("power_cauchy_u373", ["2", "2", "c", "373", "20", "2", "3", "0.4", "1.6"], 0, None),
    ("power_doubexp_seed", ["--seed=7", "2", "1", "d", "99", "20", "1", "2", "0.25"], 0, None),
    ("power_bad_nsim", ["3", "1", "g", "110", "100", "0"], 2,
     P + "Nsim must be an integer of at least 1, got 0\n"),
    ("power_long_embedding", ["3", "10"], 2, P + EMBED),
    ("power_bad_ker", ["3", "1", "Gauss"], 2,
     P + "Ker must begin with g (Gaussian), c (Cauchy) or d (double exponential)\n"),
    ("power_bad_hmax", ["3", "1", "g", "110", "100", "10", "5", "0.5", "0"], 2,
     P + "hmax must be a positive finite number\n"),
    ("power_bad_option", ["3", "--sed=2"], 2, P + "unknown option '--sed=2' (see --help)\n"),
    ("power_huge_b", ["3", "1", "g", "110", "2000000000"], 1,
     P + "cannot obtain storage for B = 2000000000 replicates of Nh = 5 bandwidths\n"),
]


def oracle_run(args):
    seed = 1
    for a in args:
        if a.startswith("--seed="):
            seed = int(a[7:])
    out, err = io.StringIO(), io.StringIO()
    power_oracle.study([a for a in args if not a.startswith("--")], seed, out=out, err=err)
    return out.getvalue(), err.getvalue()


def main():
    prog, write = os.path.abspath(sys.argv[1]), "--write" in sys.argv
    runs = [args for _, args, _, tail in CASES if tail is None]
    with multiprocessing.Pool(len(runs)) as pool:
        computed = iter(pool.map(oracle_run, runs))
    bad = 0
    for name, args, status, tail in CASES:
        out, err = next(computed) if tail is None else ("", tail)
        base = os.path.join(HERE, name)
        if write:
            open(base + ".args", "w").write("".join(a + "\n" for a in args))
            open(base + ".stdout", "w", newline="").write(out)
            open(base + ".stderr", "w", newline="").write(err)
            open(base + ".status", "w").write("%d\n" % status)
        # Bytes, not text: text mode would turn the progress text's "\r" into "\n".
        r = subprocess.run([prog] + args, cwd=HERE, capture_output=True)
        got_out, got_err = r.stdout.decode(), r.stderr.decode()
        if (r.returncode, got_out, got_err) != (status, out, err):
            bad += 1
            print("%s: got status %d\n%s%s--- expected %d\n%s%s" %
                  (name, r.returncode, got_out, got_err, status, out, err))
    print("%d cases, %d differ" % (len(CASES), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
