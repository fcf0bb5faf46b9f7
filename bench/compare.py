#!/usr/bin/env python3
"""compare.py: the fast engine beside the reference, on the settings its goals
are stated for (M = 3, L = 1, Nh = 5, B = 100), printing each goal with its
measured ratio and "meets" or "MISSES", for each instruction set measured.

    bench/compare.py [BUILD_DIR] [--quick] [--build] [--dims-only] [--targets=avx512,avx2]

BUILD_DIR (default: build) holds engine_bench, orvith_data and orvith_power
in BUILD_DIR/bin. The instruction sets are capped with ORVITH_TARGET; by
default those of avx512 and avx2 the processor runs (--targets=all: every one
it runs). --quick: fewer repetitions (about half the run time, noisier).
--build: also time a fresh Release build of the two programs on two cores.
--dims-only: only the test over several dimensions (a minute or two).

Goals, single thread unless stated:
  - a whole test in process (engine_bench, Google Benchmark) at N = 100 and
    N = 5000, and the peak memory of an orvith_data run at N = 5000. At
    N = 5000 the reference runs B = 5, once for all instruction sets (it
    uses none of the vector kernels), and its time is scaled by 20 to
    B = 100: a test computes B statistics (the series and B - 1
    permutations), and the rest of it is negligible beside them;
  - the fast engine's cost per pair of delay vectors (Nvec^2 / 2 pairs,
    Nvec = N - (M - 1) L) at M = 4 and at L = 2, against M = 3, L = 1;
  - a whole orvith_data process on 100 values with default settings, against
    the same with --engine=reference, and on all cores against one thread;
  - a default orvith_power run (Nsim = 1000) on one thread, against the
    reference at a smaller Nsim scaled to 1000 (its cost is linear in Nsim),
    and on all cores against one thread;
  - a whole test over the dimensions 2, 3, 4 (engine_bench BM_dims) at
    N = 100 and N = 2000 against a single test at M = 4;
  - with --build, the build of the programs in a fresh build directory,
    pinned to two cores (the configure step is not timed).
Whole runs alternate the engines and keep the best time of each, since the
host is shared and its speed drifts. Peak memory is the program's maximum
resident set size, from GNU time (/usr/bin/time; without it, getrusage,
which counts this script's size). The series are standard normal draws from
a fixed seed, written to a temporary directory.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

KERNELS = [("g", "gauss"), ("c", "cauchy"), ("d", "doubexp")]
# simd_target() names and the ORVITH_TARGET values that select them.
TARGET_OF = {"AVX3": "avx512", "AVX2": "avx2", "SSE4": "sse4", "SCALAR": "baseline",
             "EMU128": "baseline"}
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GNU_TIME = "/usr/bin/time"
RSS_FILE = os.path.join(tempfile.gettempdir(), f"orvith_compare_rss_{os.getpid()}")
BIN = ""
VERDICTS = []  # (target, goal, verdict) for the summary


def run(args, env=None, memory=True):
    """Runs a program, returns (seconds, peak resident set in MB).

    The peak comes from GNU time where installed: a child forked from this
    script would report this script's own size as its high-water mark.
    memory=False runs the program itself (peak 0): the wrapper's own start
    costs a millisecond or two, as much as a short run of the fast engine."""
    use_time = memory and os.path.exists(GNU_TIME)
    wrapped = [GNU_TIME, "-f", "%M", "-o", RSS_FILE] + args if use_time else args
    start = time.perf_counter()
    proc = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed with status {status}")
    if not memory:
        return seconds, 0.0
    if wrapped is args:
        return seconds, usage.ru_maxrss / 1024.0  # at least this script's size
    with open(RSS_FILE) as f:
        return seconds, int(f.read().split()[-1]) / 1024.0


def interleaved(variants, rounds, memory=True):
    """Runs each of `variants` {key: (args, env, runs per round)} in turn,
    `rounds` times; returns {key: (best seconds, peak MB)}. The order turns
    by one each round: a run of 1.2 ms right after one of 48 ms was seen
    0.4 ms slower, whichever of two equal programs it was."""
    seen = {key: [] for key in variants}
    keys = list(variants)
    for r in range(rounds):
        for key in keys[r % len(keys):] + keys[:r % len(keys)]:
            args, env, k = variants[key]
            seen[key].extend(run(args, env, memory) for _ in range(k))
    return {key: (min(r[0] for r in rs), max(r[1] for r in rs)) for key, rs in seen.items()}


def series_file(directory, n, seed=20240601):
    rnd = random.Random(seed + n)
    path = os.path.join(directory, f"normal{n}.txt")
    with open(path, "w") as f:
        f.write("\n".join(f"{rnd.gauss(0.0, 1.0):.17g}" for _ in range(n)) + "\n")
    return path


def target_env(target):
    """The environment for a run capped at `target`, on all cores."""
    env = dict(os.environ)
    env.pop("OMP_NUM_THREADS", None)
    if target:
        env["ORVITH_TARGET"] = target
    return env


def data_args(path, ker, B, engine, threads=None):
    """orvith_data on the goal settings; threads None: all cores."""
    args = [os.path.join(BIN, "orvith_data"), path, "3", "1", ker, "110", str(B), "5", "0.5", "2.0",
            f"--engine={engine}"]
    return args + ([f"--threads={threads}"] if threads else [])


def engine_bench(filt, env, repetitions, min_time="0.2"):
    """Runs engine_bench; returns (best real time in ms by name, context)."""
    out = subprocess.run([os.path.join(BIN, "engine_bench"), f"--benchmark_filter={filt}",
                          f"--benchmark_min_time={min_time}", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_enable_random_interleaving=true", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env=env).stdout
    report = json.loads(out)
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b.get("run_name", b["name"]).replace("/iterations:1", "")
            times[name] = min(times.get(name, float("inf")), b["real_time"])
    return times, report["context"]


def permtest(engine, name, n, B=100, m=3, l=1):
    return f"BM_permtest/{engine}/{name}/N:{n}/B:{B}/M:{m}/L:{l}"


def goal(target, text, ratio, bound, at_most=False):
    """Prints one goal with its verdict; `bound` is a floor, or with at_most a ceiling."""
    ok = ratio <= bound if at_most else ratio >= bound
    verdict = "meets" if ok else "MISSES"
    VERDICTS.append((target, text, verdict))
    sign = "<=" if at_most else ">="
    return f"{ratio:7.2f}  (goal {sign} {bound:g}: {verdict})"


def load():
    return os.getloadavg()


def in_process(target, env, reps, ref5000, mem5000):
    filt = "BM_permtest/(reference/[a-z]+/N:100/|fast/[a-z]+/N:(100|2000|5000)/)"
    times, context = engine_bench(filt, env, reps)
    print(f"\n== [{target}] whole test in process, B = 100, one thread (engine_bench, kernels"
          f" {context.get('simd_target')}; best of {reps} interleaved repetitions)")
    for n in (100, 5000):
        for ker, name in KERNELS:
            fast = times[permtest("fast", name, n)]
            ref = times[permtest("reference", name, 100)] if n == 100 else ref5000[name]
            bound = 100 if ker == "c" else (140 if n == 100 else 150)
            extra = f"   peak (orvith_data) {mem5000[name]:5.1f} MB" if n == 5000 else ""
            print(f"  N = {n:4d} {name:8s} reference {ref:9.2f} ms   fast {fast:8.3f} ms   ratio"
                  f" {goal(target, f'N = {n} {name} x', ref / fast, bound)}{extra}")
        if n == 5000:
            peak = max(mem5000.values())
            print(f"  N = 5000 peak memory, largest of the kernels: {peak:5.1f} MB"
                  f"  {goal(target, 'N = 5000 peak MB', peak, 20, at_most=True)}")

    print(f"\n== [{target}] cost per pair of delay vectors against M = 3, L = 1 (fast engine,"
          " a whole test, B = 100, one thread, divided by the pairs)")
    for n in (100, 2000):
        for ker, name in KERNELS:
            def per_pair(m, l):
                nvec = n - (m - 1) * l
                return times[permtest("fast", name, n, 100, m, l)] / (nvec * nvec / 2)
            base = per_pair(3, 1)
            cells = [f"{label} {goal(target, f'N = {n} {name} {label} per pair', per_pair(m, l) / base, 1.5, True)}"
                     for label, m, l in (("M = 4", 4, 1), ("L = 2", 3, 2))]
            print(f"  N = {n:4d} {name:8s} M = 3 {base * 1e6:7.3f} ns a pair   " + "   ".join(cells))


def several_dims(target, env, reps):
    times, context = engine_bench("BM_dims/", env, reps)
    print(f"\n== [{target}] a test over the dimensions 2, 3, 4 against one at M = 4 (engine_bench"
          f" BM_dims, kernels {context.get('simd_target')}, B = 100, Nh = 5, one thread)")
    for n in (100, 2000):
        for _, name in KERNELS:
            one, several = times[f"BM_dims/one/{name}/{n}"], times[f"BM_dims/several/{name}/{n}"]
            print(f"  N = {n:4d} {name:8s} M = 4 {one:8.3f} ms   2,3,4 {several:8.3f} ms   ratio"
                  f" {goal(target, f'N = {n} {name} dims 2,3,4 / M = 4', several / one, 1.5, True)}")


def whole_processes(target, env, rounds, path100):
    data = os.path.join(BIN, "orvith_data")
    best = interleaved({"ref": ([data, path100, "--engine=reference"], env, 1),
                        "all": ([data, path100], env, 2),
                        "one": ([data, path100, "--threads=1"], env, 2)}, rounds, memory=False)
    ref, allt, one = best["ref"][0], best["all"][0], best["one"][0]
    print(f"\n== [{target}] whole orvith_data process, 100 values, default settings (best of"
          f" {rounds} rounds)")
    print(f"  reference {ref * 1e3:7.2f} ms   fast, all cores {allt * 1e3:6.2f} ms   ratio"
          f" {goal(target, 'orvith_data x reference', ref / allt, 40)}")
    # Equal times differ by a percent or two from one best-of to the next.
    print(f"  fast, one thread {one * 1e3:6.2f} ms: one thread / all cores"
          f" {goal(target, 'orvith_data all cores vs one', one / allt, 0.98)} (2% is timing noise)")


def power(targets, rounds, ref_nsim):
    exe = os.path.join(BIN, "orvith_power")
    variants = {"ref": ([exe, "3", "1", "g", "110", "100", str(ref_nsim), "--engine=reference"],
                        target_env(None), 1)}
    for t in targets:
        variants[(t, 1)] = ([exe, "--threads=1"], target_env(t), 1)
        variants[(t, 0)] = ([exe], target_env(t), 2)
    best = interleaved(variants, rounds)
    scale = 1000 / ref_nsim
    ref = best["ref"][0] * scale
    print(f"\n== orvith_power, defaults (Nsim = 1000; best of {rounds} rounds); reference at"
          f" Nsim = {ref_nsim}, scaled by {scale:g}: {ref:7.1f} s (peak {best['ref'][1]:.1f} MB)")
    for t in targets:
        (one, mem1), (allt, mem) = best[(t, 1)], best[(t, 0)]
        print(f"  [{t}] fast, one thread    {one:6.2f} s  ratio"
              f" {goal(t, 'orvith_power x reference', ref / one, 130)}   peak {mem1:5.1f} MB")
        print(f"  [{t}] fast, {os.cpu_count():2d} cores     {allt:6.2f} s  x one thread"
              f" {goal(t, f'orvith_power {os.cpu_count()} cores vs one', one / allt, 6)}"
              f"   peak {mem:5.1f} MB")


def fresh_build():
    directory = tempfile.mkdtemp(prefix="orvith_build_")
    try:
        subprocess.run(["cmake", "-S", SOURCE, "-B", directory, "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", "0,1", "cmake", "--build", directory, "-j", "2", "--target",
                        "orvith_data", "orvith_power"], check=True, stdout=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("\n== fresh Release build of orvith_data and orvith_power, cores 0 and 1, -j 2")
    print(f"  {seconds:6.1f} s  {goal('any', 'fresh build s', seconds, 60, at_most=True)}")


def limits(path100, tmp):
    print("\n== limits of the fast engine (best instruction set)")
    path20k = series_file(tmp, 20000)
    t, mem = run(data_args(path20k, "g", 4, "fast"), target_env(None))
    print(f"  N = 20000, B = 4, all cores:      {t:7.2f} s   peak {mem:5.1f} MB")
    t, mem = run(data_args(path100, "g", 100000, "fast", 1), target_env(None))
    print(f"  N = 100, B = 100000, one thread:  {t:7.2f} s   peak {mem:5.1f} MB")


def main():
    global BIN
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--quick", action="store_true", help="fewer repetitions")
    parser.add_argument("--build", dest="fresh", action="store_true",
                        help="also time a fresh build of the programs on two cores")
    parser.add_argument("--dims-only", action="store_true", help="only the test over several dimensions")
    parser.add_argument("--targets", default="avx512,avx2",
                        help="ORVITH_TARGET values to measure, among those the processor runs; all: every one")
    opts = parser.parse_args()
    BIN = os.path.join(opts.build, "bin")
    reps, rounds, ref_rounds, ref_nsim = (2, 4, 1, 10) if opts.quick else (5, 10, 2, 20)

    _, context = engine_bench("BM_permtest/fast/gauss/N:100/B:100/M:3/L:1", target_env(None), 1, "0.01")
    runs = [TARGET_OF[t] for t in context["runnable_targets"].split(",") if t in TARGET_OF]
    wanted = runs if opts.targets == "all" else opts.targets.split(",")
    targets = [t for t in dict.fromkeys(runs) if t in wanted] or runs[:1]
    print(f"host: {os.cpu_count()} cores, load average {'/'.join(f'{x:.2f}' for x in load())};"
          f" build: {opts.build}; the processor runs {', '.join(dict.fromkeys(runs))};"
          f" measuring {', '.join(targets)}")
    if opts.dims_only:
        for t in targets:
            several_dims(t, target_env(t), reps)
        return
    tmp = tempfile.mkdtemp(prefix="orvith_compare_")
    path100, path5000 = series_file(tmp, 100), series_file(tmp, 5000)

    ref5000, _ = engine_bench("BM_permtest/reference/[a-z]+/N:5000/", target_env(None), ref_rounds)
    ref5000 = {name: ref5000[permtest("reference", name, 5000, 5)] * 100 / 5 for _, name in KERNELS}
    for t in targets:
        env = target_env(t)
        mem5000 = {name: run(data_args(path5000, ker, 100, "fast", 1), env)[1] for ker, name in KERNELS}
        in_process(t, env, reps, ref5000, mem5000)
        several_dims(t, env, reps)
        whole_processes(t, env, 3 * rounds, path100)
    power(targets, ref_rounds, ref_nsim)
    if opts.fresh:
        fresh_build()
    limits(path100, tmp)
    shutil.rmtree(tmp, ignore_errors=True)

    print(f"\n== summary (load average now {'/'.join(f'{x:.2f}' for x in load())})")
    missed = [(t, text) for t, text, verdict in VERDICTS if verdict != "meets"]
    print(f"  {len(VERDICTS) - len(missed)} of {len(VERDICTS)} goals met; missed:")
    for t, text in missed:
        print(f"  [{t}] {text}")


if __name__ == "__main__":
    main()
