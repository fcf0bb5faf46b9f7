#!/usr/bin/env python3
"""Size of the test over several embedding dimensions on independent noise.

    size_dims.py BUILD_DIR [--nsim S] [--B B]

Runs BUILD_DIR/bin/orvith_power on model 0 (independent Gaussian noise)
with --dims for a few lists and series lengths, S series each (default
2000), and prints the combined test's rejection rate at the 5% level, its
Monte Carlo standard error sqrt(0.05 * 0.95 / S) under the nominal size, and
the distance from 0.05 in standard errors. An exact test gives rates within
about two standard errors of 0.05; the single test at the largest M is shown
beside each list for comparison.
"""
import math
import subprocess
import sys

CASES = [("2,3", 3), ("2-4", 4), ("1-3", 3)]
LENGTHS = [30, 100, 300]


def rate(program, args, nsim, B):
    out = subprocess.run([program, "--format=tsv", "--models=0", *args], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    header = out[0].split("\t")
    row = out[1].split("\t")
    return int(row[header.index("rejections")]) / int(row[header.index("Nsim")])


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    program = args[0].rstrip("/") + "/bin/orvith_power"
    nsim = int(args[args.index("--nsim") + 1]) if "--nsim" in args else 2000
    B = int(args[args.index("--B") + 1]) if "--B" in args else 100
    se = math.sqrt(0.05 * 0.95 / nsim)
    print("Nsim = %d, B = %d, Monte Carlo standard error at 0.05: %.4f" % (nsim, B, se))
    print("%-6s %5s %9s %6s %12s %6s" % ("dims", "N", "combined", "z", "largest M", "z"))
    for dims, largest in CASES:
        for n in LENGTHS:
            positional = [str(largest), "1", "g", "110", str(B), str(nsim)]
            both = rate(program, positional + ["--dims=" + dims, "--length=%d" % n], nsim, B)
            one = rate(program, positional + ["--length=%d" % n], nsim, B)
            print("%-6s %5d %9.4f %+6.2f %12.4f %+6.2f" % (dims, n, both, (both - 0.05) / se, one,
                                                          (one - 0.05) / se))
    return 0


if __name__ == "__main__":
    sys.exit(main())
