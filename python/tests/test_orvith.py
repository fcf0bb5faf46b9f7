"""orvith.test against the program orvith_data, its refusals, Python threads
and Ctrl-C.

The program is found at $ORVITH_DATA, else at build/bin/orvith_data of the
repository."""

import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import orvith

ROOT = Path(__file__).resolve().parents[2]
DATA_PROGRAM = Path(os.environ.get("ORVITH_DATA", ROOT / "build" / "bin" / "orvith_data"))


def normal(n, seed):
    return np.random.default_rng(seed).standard_normal(n)


def arch(n, seed):
    """Uncorrelated but dependent: the test should see it."""
    e = normal(n, seed)
    x = np.empty(n)
    prev = 0.0
    for t in range(n):
        x[t] = e[t] * np.sqrt(0.2 + 0.7 * prev * prev)
        prev = x[t]
    return x


def run_program(x, args, tmp_path):
    data = tmp_path / "series.txt"
    data.write_text("\n".join(repr(float(v)) for v in x) + "\n")
    out = subprocess.run([str(DATA_PROGRAM), str(data), *args, "--format=json"],
                         capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


# (program arguments, the same settings as keywords)
PROGRAM_CASES = [
    ([], {}),
    (["2", "3", "c", "117", "50", "3", "0.3", "1.5"],
     dict(dim=2, lag=3, kernel="cauchy", transform="u", reps=50, bandwidths=3, hmin=0.3, hmax=1.5)),
    (["4", "1", "d", "97", "40", "1", "0.5", "0.8", "--seed=12345"],
     dict(dim=4, kernel="d", transform=97, reps=40, bandwidths=1, hmax=0.8, seed=12345)),
    (["1", "1", "g", "99", "30"], dict(dim=1, transform="cauchy", reps=30)),
    (["3", "2", "g", "0", "60", "4", "0.4", "3"], dict(lag=2, transform=None, reps=60, bandwidths=4, hmin=0.4, hmax=3)),
    (["3", "1", "g", "366", "60"], dict(transform=366, reps=60)),      # low 8 bits: 110, normalise
    (["3", "1", "g", "u", "60"], dict(transform=0, reps=60)),          # a letter reads as code 0: none
    (["3", "1", "c", "110", "1"], dict(kernel="c", reps=1)),
    (["--engine=reference", "--threads=1"], dict(engine="reference", threads=1)),
    # Several dimensions in one test: one entry per (dimension, bandwidth).
    (["--dims=2,3", "-B", "50"], dict(dims=[2, 3], reps=50)),
    (["--dims=1-3", "-k", "c", "-l", "2", "-B", "40", "--bandwidths=2"],
     dict(dim=7, dims=range(1, 4), kernel="c", lag=2, reps=40, bandwidths=2)),
    (["--dims=4", "-B", "30"], dict(dims=4, reps=30)),
]


@pytest.mark.skipif(not DATA_PROGRAM.exists(), reason=f"no program at {DATA_PROGRAM}")
@pytest.mark.parametrize("series", ["normal", "arch", "ties"])
@pytest.mark.parametrize("args,kwargs", PROGRAM_CASES)
def test_same_numbers_as_the_data_program(series, args, kwargs, tmp_path):
    x = {"normal": normal(80, 4), "arch": arch(120, 5), "ties": np.round(normal(70, 6), 1)}[series]
    expected = run_program(x, args, tmp_path)
    r = orvith.test(x, **kwargs)
    assert r.n == expected["N"]
    assert list(r.bandwidths) == expected["bandwidths"]
    assert list(r.pvalues) == expected["pvalues"]
    assert r.pvalue == expected["pvalue"]
    assert list(r.dims) == expected["dims"]
    assert r.statistic.shape == r.pvalues.shape == r.dims.shape


def test_dependent_series_rejected_and_result_readable():
    r = orvith.test(arch(300, 2), reps=200)
    assert r.pvalue <= 0.01
    assert np.all(np.diff(r.bandwidths) < 0)
    assert repr(r).startswith("TestResult(statistic=array([")
    assert f"pvalue={r.pvalue}" in repr(r) and "n=300" in repr(r)
    with pytest.raises(ValueError):
        r.pvalues[0] = 1.0  # results are read-only


def test_any_real_sequence_gives_the_same_result():
    pd = pytest.importorskip("pandas")
    base = normal(90, 8)
    expected = orvith.test(base, reps=60)
    wide = np.zeros(2 * len(base))
    wide[::2] = base
    for form in [list(base), tuple(base), wide[::2], base[::-1][::-1], pd.Series(base),
                 pd.Series(base, index=np.arange(90) * 7)]:
        r = orvith.test(form, reps=60)
        assert list(r.pvalues) == list(expected.pvalues) and r.pvalue == expected.pvalue, type(form)
    ints = np.arange(40) % 7 * 3 - 5
    for dtype in [np.int8, np.int32, np.int64, np.uint16, np.float32]:
        r = orvith.test(ints.astype(dtype), reps=60)
        assert r.pvalue == orvith.test(ints.astype(np.float64), reps=60).pvalue, dtype


def test_kernels_and_transforms_by_name_letter_and_code():
    x = arch(100, 3)
    for names in [("gauss", "gaussian", "g", "G"), ("cauchy", "c"), ("doubexp", "d")]:
        results = {orvith.test(x, kernel=k, reps=40).pvalue for k in names}
        assert len(results) == 1, names
    for names in [("normalise", "normalize", "n", 110, 366), ("uniform", "u", 117), ("cauchy", "c", 99),
                  ("absolute", "a", 97), ("none", None, 0, 1, 255, 2**40)]:
        results = {tuple(orvith.test(x, transform=t, reps=40).statistic) for t in names}
        assert len(results) == 1, names


@pytest.mark.parametrize("kwargs,message", [
    (dict(x=[1.0, 2.0, float("nan"), 4.0]), "value 2 of the series .* not a finite number"),
    (dict(x=[1.0, float("-inf"), 3.0, 4.0]), "value 1 of the series .* not a finite number"),
    (dict(x=np.ones((4, 3))), r"x must be one-dimensional, got an array of shape \(4, 3\)"),
    (dict(x=5.0), r"x must be one-dimensional, got an array of shape \(\)"),
    (dict(x=["1", "2", "3"]), "x must hold real numbers"),
    (dict(x=[1 + 2j, 3j, 4, 5]), "x must hold real numbers"),
    (dict(x=[[1, 2], [3]]), "one-dimensional sequence of real numbers"),
    (dict(x="12345"), "got a string"),
    (dict(x=[1.0, 2.0]), "a series of 2 values is too short for M = 3 and L = 1"),
    (dict(x=[3.5] * 10), "all 10 values are equal"),
    (dict(x=[1e200, -2e200, 3e200, 1e199]), "the transform with code 110 gives values that are not finite"),
    (dict(dim=0), r"dim \(M\) must be an integer of at least 1, got 0"),
    (dict(lag=0), r"lag \(L\) must be an integer of at least 1, got 0"),
    (dict(reps=0), r"reps \(B\) must be an integer of at least 1, got 0"),
    (dict(bandwidths=-1), r"bandwidths \(Nh\) must be an integer of at least 1, got -1"),
    (dict(hmin=0.0), "hmin must be a positive finite number"),
    (dict(hmax=float("inf")), "hmax must be a positive finite number"),
    (dict(hmin="wide"), "hmin must be a real number"),
    (dict(seed=0), "seed needs a whole number from 1 to 2147483646, got 0"),
    (dict(seed=2**31), "seed must be a 32-bit integer"),
    (dict(reps=2.5), "reps must be an integer, got 2.5"),
    (dict(threads=0), "threads must be None"),
    (dict(kernel="epanechnikov"), "kernel must be one of"),
    (dict(transform="log"), "transform must be one of"),
    (dict(transform=1.5), "transform must be a name, a letter or a code"),
    (dict(engine="slow"), "engine must be one of"),
    (dict(dims=[]), "dims must hold at least one value"),
    (dict(dims=[3, 2]), "dims must be in ascending order without repeats, got 3 before 2"),
    (dict(dims=[0, 1]), "dims: every embedding dimension must be an integer of at least 1, got 0"),
    (dict(dims=[2, 31]), "a series of 30 values is too short for M = 31"),
    (dict(dims=[2.5]), "dims must be an integer, got 2.5"),
])
def test_refusals_name_the_problem(kwargs, message):
    kwargs = {"x": normal(30, 1), **kwargs}
    with pytest.raises(ValueError, match=message):
        orvith.test(**kwargs)


def test_storage_that_cannot_be_had():
    with pytest.raises(MemoryError, match="cannot obtain storage for B = 2147483647"):
        orvith.test(normal(30, 1), reps=2**31 - 1, bandwidths=2**31 - 1)


def test_python_threads_give_what_each_gives_alone():
    settings = [dict(reps=99), dict(dim=2, lag=2, kernel="c", reps=150, bandwidths=3, threads=1),
                dict(dim=4, kernel="d", transform="u", reps=80, seed=77), dict(dim=1, reps=60, engine="reference")]
    series = [arch(150 + 30 * i, 20 + i) for i in range(len(settings))]
    alone = [orvith.test(x, **s) for x, s in zip(series, settings)]
    results = [None] * 12

    def work(i):
        results[i] = orvith.test(series[i % 4], **settings[i % 4])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i, r in enumerate(results):
        a = alone[i % 4]
        assert list(r.pvalues) == list(a.pvalues) and r.pvalue == a.pvalue, i
        assert list(r.statistic) == list(a.statistic), i


def test_gil_released_while_computing():
    # While another thread runs a test of about a second, this thread keeps
    # running Python code: no gap in its ticks comes near the test's length.
    x = normal(1000, 9)
    done = threading.Event()
    span = []

    def work():
        t0 = time.perf_counter()
        orvith.test(x, reps=1000, threads=1)
        span.append(time.perf_counter() - t0)
        done.set()

    worker = threading.Thread(target=work)
    last, gap = time.perf_counter(), 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        gap, last = max(gap, now - last), now
    worker.join()
    assert gap < 0.5 * span[0], (gap, span[0])


def _test_in_worker(x):
    return orvith.test(x, reps=200, threads=4).pvalue


@pytest.mark.skipif(sys.platform != "linux", reason="the fork start method")
def test_forked_workers_after_a_threaded_test_finish_with_the_same_result():
    # multiprocessing forks its workers on Linux: after a test on several
    # threads here, theirs must not wait for threads fork did not copy.
    import multiprocessing
    x = normal(300, 11)
    here = orvith.test(x, reps=200, threads=4).pvalue
    with multiprocessing.get_context("fork").Pool(2) as pool:
        there = pool.map_async(_test_in_worker, [x, x]).get(timeout=60)
    assert there == [here, here]


@pytest.mark.skipif(sys.platform == "win32", reason="needs kill -INT")
def test_ctrl_c_interrupts_promptly_and_leaves_nothing_behind():
    x = normal(1000, 10)
    small = orvith.test(x[:200], reps=50)
    # Uninterrupted, this test would take tens of seconds on one thread.
    killer = subprocess.Popen(["sh", "-c", f"sleep 0.5; kill -INT {os.getpid()}"])
    t0 = time.perf_counter()
    try:
        with pytest.raises(KeyboardInterrupt):
            orvith.test(x, reps=50000, threads=1)
    finally:
        killer.wait()
    assert time.perf_counter() - t0 < 5
    again = orvith.test(x[:200], reps=50)
    assert list(again.pvalues) == list(small.pvalues) and again.pvalue == small.pvalue


def test_docstrings_and_version():
    assert "Parameters" in orvith.test.__doc__ and "Attributes" in orvith.TestResult.__doc__
    assert orvith.__version__.count(".") == 2


_LIMITED_TEST = """
import resource, sys
import numpy as np
import orvith
x = np.random.default_rng(5).standard_normal(3000)
for line in open("/proc/self/status"):
    if line.startswith("VmSize:"):
        mapped = int(line.split()[1]) << 10
extra = int(sys.argv[1]) << 20
resource.setrlimit(resource.RLIMIT_AS, (mapped + extra, mapped + extra))
try:
    print(orvith.test(x, reps=100, threads=64).pvalue)
except MemoryError:
    print("MemoryError")
print("after")
"""


@pytest.mark.skipif(sys.platform != "linux", reason="an address-space limit and /proc")
def test_threads_that_cannot_be_started_leave_the_interpreter_running():
    # 64 threads whatever the cores, under limits that hold only some of
    # them: the same p-value on the threads that could be started, or a
    # MemoryError, and the next statement runs.
    alone = orvith.test(normal(3000, 5), reps=100, threads=1).pvalue
    env = dict(os.environ, OMP_NUM_THREADS="64")
    outcomes = []
    for extra_mb in (4, 16, 32, 48):
        r = subprocess.run([sys.executable, "-c", _LIMITED_TEST, str(extra_mb)], env=env,
                           capture_output=True, text=True, timeout=120)
        assert r.returncode == 0, (extra_mb, r.returncode, r.stderr[-300:])
        lines = r.stdout.split()
        assert lines[-1] == "after" and lines[0] in ("MemoryError", repr(alone)), (extra_mb, r.stdout)
        outcomes.append(lines[0])
    assert repr(alone) in outcomes, outcomes
