#!/usr/bin/env python3
"""crossovers.py: where the fast engine's paths cross, per instruction set.

    bench/crossovers.py [BUILD_DIR] [--targets=avx512,avx2] [--min-time=0.2]

Runs BUILD_DIR/bin/path_bench (one replicate, M = 3, L = 1, Nh = 5, one
thread) with each path forced and with the plan's own choice, and prints per
kernel and length the time of each path, the fastest, and the path the plan
chose with its cost against the fastest. The plan's thresholds
(orvith/engine/fast_statistic.h) are meant to sit where the fastest path changes
on both instruction sets; a choice more than 10% off the fastest is flagged.
"""
import argparse
import json
import os
import subprocess

PATHS = ["table", "root_table", "direct"]


def run(binary, target, min_time):
    env = dict(os.environ, ORVITH_TARGET=target)
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}"],
                         env=env, check=True, capture_output=True, text=True).stdout
    data = json.loads(out)
    rows = {}
    for b in data["benchmarks"]:
        _, ker, path, n = b["name"].split("/")[:4]
        rows[(ker, path, int(n))] = (b["real_time"], int(b["path"]))
    return data["context"].get("simd_target", target), rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--targets", default="avx512,avx2")
    parser.add_argument("--min-time", default="0.2")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bin", "path_bench")
    for target in args.targets.split(","):
        name, rows = run(binary, target, args.min_time)
        print(f"\n== [{name}] one replicate, microseconds (M = 3, L = 1, Nh = 5, one thread)")
        for ker in ("gauss", "cauchy", "doubexp"):
            lengths = sorted({n for (k, _, n) in rows if k == ker})
            print(f"  {ker:8s}{'N':>6s}" + "".join(f"{p:>12s}" for p in PATHS) + "   fastest     chosen")
            for n in lengths:
                times = {p: rows[(ker, p, n)][0] for p in PATHS}
                auto_time, chosen = rows[(ker, "automatic", n)]
                fastest = min(times, key=times.get)
                ratio = auto_time / times[fastest]
                flag = "  <- off by more than 10%" if ratio > 1.10 else ""
                print(f"  {'':8s}{n:6d}" + "".join(f"{times[p]:12.1f}" for p in PATHS) +
                      f"   {fastest:10s} {PATHS[chosen]:10s} x{ratio:4.2f}{flag}")


if __name__ == "__main__":
    main()
