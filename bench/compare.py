#!/usr/bin/env python3
"""compare.py: the fast engine beside the reference, on the settings its goals
are stated for (M = 3, L = 1, Nh = 5, B = 100), printing time ratios and peak
memory.

    bench/compare.py [BUILD_DIR]        (default: build; needs engine_bench,
                                         orvith_data and orvith_power in BUILD_DIR/bin)

Rows, single thread unless marked:
  - a whole test at N = 100 per kernel, timed inside engine_bench (Google
    Benchmark), since a program run at this size is mostly process start-up;
  - a whole orvith_data run at N = 1000 and N = 5000 per kernel. At N = 5000
    the reference runs B = 5 and its time is scaled to B = 100: its cost is
    B statistic calls plus a p-value step that is negligible beside them;
  - a default orvith_power run (Nsim = 1000), the fast engine on one thread
    and on all; the reference runs Nsim = 20 and is scaled by 50 (its cost
    is linear in Nsim, about half an hour at 1000);
  - bounded memory at N = 20000 (B = 4, all threads) and the p-value step at
    B = 100000 (N = 100).
Whole runs alternate the two engines and keep the best time of each, since
the host's speed drifts. Peak memory is the program's maximum resident set size, from GNU time
(/usr/bin/time; without it, getrusage, which counts this script's size). The
series are standard normal draws from a fixed seed, written to a temporary
directory.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
BIN = os.path.join(BUILD, "bin")
KERNELS = [("g", "gauss"), ("c", "cauchy"), ("d", "doubexp")]
GOALS = {"g": 150, "c": 75, "d": 150}


GNU_TIME = "/usr/bin/time"
RSS_FILE = os.path.join(tempfile.gettempdir(), f"orvith_compare_rss_{os.getpid()}")


def run(args, env=None):
    """Runs a program, returns (seconds, peak resident set in MB).

    The peak comes from GNU time where installed: a child forked from this
    script would report this script's own size as its high-water mark."""
    wrapped = [GNU_TIME, "-f", "%M", "-o", RSS_FILE] + args if os.path.exists(GNU_TIME) else args
    start = time.perf_counter()
    proc = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed with status {status}")
    if wrapped is args:
        return seconds, usage.ru_maxrss / 1024.0  # at least this script's size
    with open(RSS_FILE) as f:
        return seconds, int(f.read().split()[-1]) / 1024.0


def best_of(k, args, env=None):
    runs = [run(args, env) for _ in range(k)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def interleaved(ref_args, fast_args, rounds=2, fast_runs=4):
    """Both programs in turn, `rounds` times (the fast one `fast_runs` times
    a round, being cheap): the best time of each (the host is shared, and its
    speed drifts by a third within minutes), and the peak memory of each."""
    ref, fast = [], []
    for _ in range(rounds):
        ref.append(run(ref_args))
        fast.extend(run(fast_args) for _ in range(fast_runs))
    return (min(r[0] for r in ref), max(r[1] for r in ref), min(f[0] for f in fast),
            max(f[1] for f in fast))


def series_file(directory, n, seed=20240601):
    rnd = random.Random(seed + n)
    path = os.path.join(directory, f"normal{n}.txt")
    with open(path, "w") as f:
        f.write("\n".join(f"{rnd.gauss(0.0, 1.0):.17g}" for _ in range(n)) + "\n")
    return path


def data_args(path, ker, B, engine, threads=None):
    """orvith_data on the goal settings; threads None: all cores."""
    args = [os.path.join(BIN, "orvith_data"), path, "3", "1", ker, "110", str(B), "5", "0.5", "2.0",
            f"--engine={engine}"]
    return args + ([f"--threads={threads}"] if threads else [])


def verdict(ratio, goal):
    return "meets" if ratio >= goal else "MISSES"


def main():
    print(f"host: {os.cpu_count()} cores; build: {BUILD}")
    tmp = tempfile.mkdtemp(prefix="orvith_compare_")

    print("\n== whole test, N = 100, B = 100, single thread (engine_bench, in process;"
          " best of 12 interleaved repetitions)")
    out = subprocess.run([os.path.join(BIN, "engine_bench"), "--benchmark_filter=BM_permtest/.*/100$",
                          "--benchmark_min_time=0.2", "--benchmark_repetitions=12",
                          "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    times = {}  # ms, the best repetition of each
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b.get("run_name", b["name"])
            times[name] = min(times.get(name, float("inf")), b["real_time"])
    path100 = series_file(tmp, 100)
    for ker, name in KERNELS:
        ref, fast = times[f"BM_permtest/reference/{name}/100"], times[f"BM_permtest/fast/{name}/100"]
        _, mem = best_of(3, data_args(path100, ker, 100, "fast", 1))
        print(f"  {name:8s} reference {ref:8.2f} ms   fast {fast:7.3f} ms   ratio {ref / fast:6.1f}"
              f"  (goal {GOALS[ker]}: {verdict(ref / fast, GOALS[ker])})   peak {mem:5.1f} MB")

    for n, ref_B in ((1000, 100), (5000, 5)):
        scale = 100 / ref_B
        note = "" if ref_B == 100 else f"; reference at B = {ref_B}, scaled by {scale:g}"
        print(f"\n== orvith_data, N = {n}, B = 100, single thread (whole runs{note})")
        path = series_file(tmp, n)
        for ker, name in KERNELS:
            ref, ref_mem, fast, mem = interleaved(data_args(path, ker, ref_B, "reference", 1),
                                                  data_args(path, ker, 100, "fast", 1))
            ref *= scale
            print(f"  {name:8s} reference {ref:8.2f} s   fast {fast:7.3f} s   ratio {ref / fast:6.1f}"
                  f"  (goal 50: {verdict(ref / fast, 50)})   peak fast {mem:5.1f} MB,"
                  f" reference {ref_mem:5.1f} MB")

    print("\n== orvith_power, defaults (Nsim = 1000); reference at Nsim = 20, scaled by 50")
    power = os.path.join(BIN, "orvith_power")
    ref, ref_mem, one, mem1 = interleaved([power, "3", "1", "g", "110", "100", "20", "--engine=reference"],
                                          [power, "--threads=1"])
    ref *= 50
    env = dict(os.environ)
    env.pop("OMP_NUM_THREADS", None)
    allt, mem_all = best_of(3, [power], env)
    print(f"  reference {ref:8.1f} s (peak {ref_mem:.1f} MB)")
    print(f"  fast, 1 thread    {one:7.2f} s   ratio {ref / one:6.1f}  (goal 120: {verdict(ref / one, 120)})"
          f"   peak {mem1:5.1f} MB")
    print(f"  fast, {os.cpu_count():2d} threads  {allt:7.2f} s   ratio {ref / allt:6.1f};"
          f" {one / allt:4.1f} x one thread  (goal 6: {verdict(one / allt, 6)})   peak {mem_all:5.1f} MB")

    print("\n== limits of the fast engine")
    path20k = series_file(tmp, 20000)
    t, mem = run(data_args(path20k, "g", 4, "fast"))
    print(f"  N = 20000, B = 4, all threads:    {t:7.2f} s   peak {mem:5.1f} MB")
    t, mem = run(data_args(path100, "g", 100000, "fast", 1))
    print(f"  N = 100, B = 100000, one thread:  {t:7.2f} s   peak {mem:5.1f} MB")


if __name__ == "__main__":
    main()
