"""orvith.test against the program orvith_data, its refusals, Python threads
and Ctrl-C.

The program is found at $ORVITH_DATA, else at build/bin/orvith_data of the
repository."""

import json
from decimal import Decimal
from fractions import Fraction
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
     dict(dim=2, lag=3, kernel="cauchy", transform="u", reps=50, nbandwidths=3, hmin=0.3, hmax=1.5)),
    (["4", "1", "d", "97", "40", "1", "0.5", "0.8", "--seed=12345"],
     dict(dim=4, kernel="d", transform=97, reps=40, nbandwidths=1, hmax=0.8, seed=12345)),
    (["1", "1", "g", "99", "30"], dict(dim=1, transform="cauchy", reps=30)),
    (["3", "2", "g", "0", "60", "4", "0.4", "3"], dict(lag=2, transform=None, reps=60, nbandwidths=4, hmin=0.4, hmax=3)),
    (["3", "1", "g", "366", "60"], dict(transform=366, reps=60)),      # low 8 bits: 110, normalise
    (["3", "1", "g", "u", "60"], dict(transform=0, reps=60)),          # a letter reads as code 0: none
    (["3", "1", "c", "110", "1"], dict(kernel="c", reps=1)),
    (["--engine=reference", "--threads=1"], dict(engine="reference", threads=1)),
    # Several dimensions in one test: one entry per (dimension, bandwidth).
    (["--dims=2,3", "-B", "50"], dict(dims=[2, 3], reps=50)),
    (["--dims=1-3", "-k", "c", "-l", "2", "-B", "40", "--bandwidths=2"],
     dict(dims=range(1, 4), kernel="c", lag=2, reps=40, nbandwidths=2)),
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
    assert r.statistics.shape == r.pvalues.shape == r.dims.shape


def test_dependent_series_rejected_and_result_readable():
    r = orvith.test(arch(300, 2), reps=200)
    assert r.pvalue <= 0.01
    assert np.all(np.diff(r.bandwidths) < 0)
    assert repr(r).startswith("TestResult(statistic=")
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


def test_values_that_are_not_doubles_are_taken_as_float_rounds_them():
    # Decimal and Fraction through float(), pandas' nullable dtypes without a
    # missing value, a masked array with nothing masked: the same test.
    pd = pytest.importorskip("pandas")
    base = normal(60, 12)
    expected = orvith.test(base, reps=40)
    for form in [[Decimal(repr(v)) for v in base], [Fraction(v) for v in base], pd.Series(base, dtype="Float64"),
                 np.ma.masked_array(base), np.ma.masked_array(base, mask=np.zeros(60, bool)),
                 [*base[:30], *(Decimal(repr(v)) for v in base[30:])]]:
        r = orvith.test(form, reps=40)
        assert list(r.statistics) == list(expected.statistics) and list(r.pvalues) == list(expected.pvalues), form
    ints = np.arange(50) % 9 - 4
    expected = orvith.test(ints.astype(np.float64), reps=40)
    for form in [pd.Series(ints, dtype="Int64"), pd.Series(ints, dtype="Int16"),
                 np.asarray([int(v) for v in ints] + [None])[:-1]]:
        r = orvith.test(form, reps=40)
        assert list(r.statistics) == list(expected.statistics), form
    # A decimal that no double holds is rounded to the nearest, as a data file's text is.
    tenths = orvith.test([Decimal(k) / 10 for k in range(1, 41)], reps=40)
    assert list(tenths.statistics) == list(orvith.test([k / 10 for k in range(1, 41)], reps=40).statistics)


def test_kernels_and_transforms_by_name_letter_and_code():
    x = arch(100, 3)
    for names in [("gauss", "gaussian", "g", "G"), ("cauchy", "c"), ("doubexp", "d")]:
        results = {orvith.test(x, kernel=k, reps=40).pvalue for k in names}
        assert len(results) == 1, names
    for names in [("normalise", "normalize", "n", 110, 366), ("uniform", "u", 117), ("cauchy", "c", 99),
                  ("absolute", "a", 97), ("none", None, 0, 1, 255, 2**40)]:
        results = {tuple(orvith.test(x, transform=t, reps=40).statistics) for t in names}
        assert len(results) == 1, names


@pytest.mark.parametrize("kwargs,message", [
    (dict(x=[1.0, 2.0, float("nan"), 4.0]), "value 2 of the series .* not a finite number"),
    (dict(x=[1.0, float("-inf"), 3.0, 4.0]), "value 1 of the series .* not a finite number"),
    # A 2-D x is several series (tested per column); more dimensions are refused.
    (dict(x=np.ones((4, 3, 2))), r"x must be one-dimensional, or two-dimensional for several series, got an array "
                                 r"of shape \(4, 3, 2\)"),
    (dict(x=5.0), r"x must be one-dimensional, got an array of shape \(\)"),
    (dict(x=["1", "2", "3"]), "x must hold real numbers"),
    (dict(x=[1 + 2j, 3j, 4, 5]), "x must hold real numbers"),
    (dict(x=[[1, 2], [3]]), "one-dimensional sequence of real numbers"),
    (dict(x="12345"), "got a string"),
    (dict(x=np.ma.masked_array(np.arange(8.0), mask=np.arange(8) >= 5)),
     r"^x: value 5 of the series \(counting from 0\) is masked, not a finite number$"),
    (dict(x=[1.0, 2.0, None, 4.0, None]), r"^x: value 2 of the series \(counting from 0\) is missing, not a finite number$"),
    (dict(x=[2, 10**400, 3, 4]), "value 1 of the series .* is too large for a double"),
    (dict(x=[Decimal(1), Decimal("NaN"), Decimal(3), Decimal(4)]), "value 1 of the series .* not a finite number"),
    (dict(x=[Decimal(1), 2.0, 3j, 4.0]), "got value 2 of type complex"),
    (dict(x=[Decimal(1), 2.0, b"3", 4.0]), "got value 2 of type bytes"),
    (dict(x=np.arange(10) % 3 == 0), "x must hold real numbers, got truth values .* x.astype"),
    (dict(x=[True, False, True, True]), "got truth values"),
    (dict(x=[1.5, np.bool_(True), 2.5, Decimal(1)]), "got truth values"),
    (dict(x=[1.0, 2.0]), "a series of 2 values is too short for M = 3 and L = 1"),
    (dict(x=[3.5] * 10), "all 10 values are equal"),
    (dict(x=[-2.0, 2.0, 2.0, -2.0, 2.0], dim=2, transform="a"), "the transform with code 97 makes all 5 values equal"),
    (dict(dim=0), r"dim \(M\) must be an integer of at least 1, got 0"),
    (dict(lag=0), r"lag \(L\) must be an integer of at least 1, got 0"),
    (dict(reps=0), r"reps \(B\) must be an integer of at least 1, got 0"),
    (dict(nbandwidths=-1), r"nbandwidths \(Nh\) must be an integer of at least 1, got -1"),
    (dict(hmin=0.0), "hmin must be a positive finite number"),
    (dict(hmax=float("inf")), "hmax must be a positive finite number"),
    (dict(hmin=4.9e-324), r"hmin must lie between 2\^-512 \(about 7.46e-155\) and 2\^510 \(about 3.35e\+153\) "
                          "for the Gaussian kernel"),
    (dict(hmin="wide"), "hmin must be a real number"),
    # Numbers written as text or truth values are refused alike for every setting.
    *[(dict([(name, value)]), f"^{name} must be {kind}, got the {what} {value!r}$")
      for name, kind in [("dim", "an integer"), ("lag", "an integer"), ("reps", "an integer"),
                         ("nbandwidths", "an integer"), ("seed", "an integer"), ("threads", "an integer"),
                         ("hmin", "a real number"), ("hmax", "a real number")]
      for what, value in [("string", "2"), ("string", b"2"), ("truth value", True)]],
    (dict(hmin=np.str_("0.5")), "^hmin must be a real number, got the string '0.5'$"),
    (dict(dims=["2"]), "^dims must be an integer, got the string '2'$"),
    (dict(transform=True), "transform must be a name, a letter or a code"),
    (dict(seed=0), "seed needs a whole number from 1 to 2147483646, got 0"),
    (dict(seed=2**31), "seed must be a 32-bit integer"),
    (dict(reps=2.5), "reps must be an integer, got 2.5"),
    (dict(threads=-1), r"threads needs a whole number of at least 0 \(0: all available\), got -1"),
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


@pytest.mark.parametrize("make,message", [
    (lambda pd: pd.Series([1.5, None, 2.0, 3.5, 4.0], dtype="Float64"), "value 1 of the series .* is missing"),
    (lambda pd: pd.Series([4, 1, 3, 8, None], dtype="Int64"), "value 4 of the series .* is missing"),
    (lambda pd: pd.Series([1.0, 2.0, 3.0, 4.0, 5.0], dtype="Float64").where(lambda s: s != 3.0),
     "value 2 of the series .* is missing"),
    (lambda pd: [1.0, 2.5, pd.NA, 3.0, 4.0], "value 2 of the series .* is missing"),
    (lambda pd: pd.Series([True, False, True, True], dtype="boolean"), "got truth values"),
    (lambda pd: pd.Series([1.0, 2.0, 3.0, 4.0]) > 2, "got truth values"),
    (lambda pd: pd.Series(["a", "b", "c", "d"], dtype="string"), "x must hold real numbers"),
])
def test_pandas_missing_and_logical_values_refused(make, message):
    pd = pytest.importorskip("pandas")
    with pytest.raises(ValueError, match=message):
        orvith.test(make(pd), dim=2)


def test_storage_that_cannot_be_had():
    with pytest.raises(MemoryError, match="cannot obtain storage for B = 2147483647"):
        orvith.test(normal(30, 1), reps=2**31 - 1, nbandwidths=2**31 - 1)


def test_python_threads_give_what_each_gives_alone():
    settings = [dict(reps=99), dict(dim=2, lag=2, kernel="c", reps=150, nbandwidths=3, threads=1),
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
        assert list(r.statistics) == list(a.statistics), i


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


# The library words each refusal for Python: the keyword first, the
# programs' name after it where the message's arithmetic uses that one.
@pytest.mark.parametrize("call,message", [
    (lambda: orvith.test(normal(30, 1), dim=0), "dim (M) must be an integer of at least 1, got 0"),
    (lambda: orvith.test(normal(30, 1), reps=0), "reps (B) must be an integer of at least 1, got 0"),
    (lambda: orvith.test(normal(30, 1), nbandwidths=0), "nbandwidths (Nh) must be an integer of at least 1, got 0"),
    (lambda: orvith.test(normal(30, 1), dim=2, dims=[2, 3]),
     "dim and dims: give one of the two: a dimension is a list of one"),
    (lambda: orvith.test([1.5] * 5), "x: all 5 values are equal: every permutation of a constant series is the "
                                     "same series, so it cannot be tested"),
    (lambda: orvith.power(nsim=0), "nsim (Nsim) must be an integer of at least 1, got 0"),
    (lambda: orvith.power(nsim=1, models=[14]), "models: the processes are 0 to 13, got 14"),
    (lambda: orvith.power(nsim=1, alpha=[2]), "alpha: levels must be above 0 and at most 1"),
])
def test_refusals_carry_the_librarys_message_in_python_names(call, message):
    with pytest.raises(ValueError) as refusal:
        call()
    assert str(refusal.value) == message


def test_warnings_and_all_threads_as_the_library_takes_them():
    x = normal(30, 1)
    few = orvith.test(x, reps=10, threads=0)
    assert few.pvalue == orvith.test(x, reps=10, threads=None).pvalue
    assert few.warnings == ("with reps (B) = 10 the smallest p-value is 1/B = 0.1, so the test can never reject at "
                            "the 5% level; give reps (B) of at least 20 (1000 for p-values in steps of 0.001)",)
    (wide,) = orvith.test(x, transform="u").warnings
    assert wide.endswith("; hmin=0.15 hmax=0.6 match the default grid's 0.5 to 2 standard deviations")
    assert orvith.test(x).warnings == ()
