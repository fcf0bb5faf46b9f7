"""Side by side in one Python process: orvith.test (the exact permutation
test, B = 100) against statsmodels' asymptotic BDS test, and the cost of a
Python call above the C++ library's own time.

    /usr/bin/python3 bench/python_bench.py     (orvith installed, or PYTHONPATH=python)

Prints, per row, the median seconds of each and their ratio; a ratio of
orvith over statsmodels at most 1 means the exact test costs no more than
the asymptotic one. Not a unit test: the numbers depend on the machine.
"""

import os
import statistics
import time

import numpy as np

import orvith
from orvith import _core

try:
    from statsmodels.tsa.stattools import bds
except ImportError:  # pragma: no cover
    bds = None


def median_seconds(f, min_total=0.5, min_calls=5):
    f()  # warm: the engine's per-thread plan and buffers, statsmodels' imports
    times = []
    start = time.perf_counter()
    while len(times) < min_calls or time.perf_counter() - start < min_total:
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def main():
    cores = os.cpu_count() or 1
    print(f"orvith {orvith.__version__}, {cores} cores; B = 100, defaults (M = 3, Gaussian, 5 bandwidths)")
    print(f"{'N':>6} {'threads':>8} {'orvith.test s':>14} {'statsmodels bds s':>18} {'ratio':>7}")
    rng = np.random.default_rng(1)
    for n, threads in [(100, 1), (1000, None), (5000, None)]:
        x = rng.standard_normal(n)
        ours = median_seconds(lambda: orvith.test(x, reps=100, threads=threads))
        if bds is None:
            print(f"{n:>6} {threads or cores:>8} {ours:>14.6f} {'(no statsmodels)':>18}")
            continue
        theirs = median_seconds(lambda: bds(x, max_dim=3))
        print(f"{n:>6} {threads or cores:>8} {ours:>14.6f} {theirs:>18.6f} {ours / theirs:>7.2f}")

    # The overhead is per call, whatever the test's size; the smallest test
    # shows it clearly, the N = 100 one within the engine's own variation.
    print("\ncall overhead: orvith.test from Python minus orvith::test in C++, one thread")
    for n, reps in [(10, 1), (100, 100)]:
        x = rng.standard_normal(n)
        batch = 100  # calls per timing, alike on both sides
        python = median_seconds(lambda: [orvith.test(x, reps=reps, threads=1) for _ in range(batch)]) / batch
        library = statistics.median(_core.library_seconds(x, reps, 1, batch) for _ in range(20))
        print(f"  N = {n:>3}, B = {reps:>3}: Python call {python * 1e6:8.1f} us, library {library * 1e6:8.1f} us, "
              f"overhead {(python - library) * 1e6:5.1f} us")


if __name__ == "__main__":
    main()
