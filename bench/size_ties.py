#!/usr/bin/env python3
"""Size of the test on independent series with many ties.

    size_ties.py BUILD_DIR [--series S] [--B B]

Simulates S independent series (default 200) of each kind, Poisson(1) counts
and coin flips of 50 and 300 values, tests each with the rank transforms
(codes 117 and 99) by BUILD_DIR/bin/orvith_data with default M, L, kernel
and bandwidths, and prints the rejection rate at the 5% level with its Monte
Carlo standard error. Under independence the rate should be near 0.05. Each
series has its own --seed, so the runs are independent replicates.
"""
import concurrent.futures
import math
import os
import random
import subprocess
import sys
import tempfile


def poisson1(rng):
    # Knuth: count uniforms until their product falls below e^-1.
    limit, k, p = math.exp(-1.0), 0, rng.random()
    while p > limit:
        k += 1
        p *= rng.random()
    return k


KINDS = [
    ("Poisson(1)", lambda rng: poisson1(rng)),
    ("coin flips", lambda rng: rng.randint(0, 1)),
]


def pvalue(program, path, code, seed, B):
    r = subprocess.run([program, path, "3", "1", "g", str(code), str(B), "--threads=1",
                        "--seed=%d" % seed], capture_output=True, text=True)
    if r.returncode != 0:
        return None  # a constant series is refused: no test
    return float(r.stderr.strip().splitlines()[-1].split()[-1])


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    program = os.path.join(args[0], "bin", "orvith_data")
    series = int(args[args.index("--series") + 1]) if "--series" in args else 200
    B = int(args[args.index("--B") + 1]) if "--B" in args else 100
    rng = random.Random(2024)
    print("%-11s %4s %5s %8s %6s %7s" % ("series", "N", "code", "tested", "size", "se"))
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for name, draw in KINDS:
            for n in (50, 300):
                files = []
                for s in range(series):
                    path = os.path.join(tmp, "%s_%d_%d.txt" % (name[0], n, s))
                    with open(path, "w") as f:
                        f.write(" ".join(str(draw(rng)) for _ in range(n)) + "\n")
                    files.append(path)
                for code in (117, 99):
                    jobs = [pool.submit(pvalue, program, p, code, s + 1, B) for s, p in enumerate(files)]
                    ps = [j.result() for j in jobs]
                    ps = [p for p in ps if p is not None]
                    rate = sum(p <= 0.05 for p in ps) / len(ps)
                    se = math.sqrt(0.05 * 0.95 / len(ps))
                    print("%-11s %4d %5d %8d %6.3f %7.3f" % (name, n, code, len(ps), rate, se))
    return 0


if __name__ == "__main__":
    sys.exit(main())
