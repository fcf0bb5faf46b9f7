"""orvith.power against the program orvith_power --format=tsv, its
refusals, the GIL and Ctrl-C.

The program is found at $ORVITH_POWER, else next to $ORVITH_DATA, else at
build/bin/orvith_power of the repository."""

import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import orvith

ROOT = Path(__file__).resolve().parents[2]
if "ORVITH_POWER" in os.environ:
    POWER_PROGRAM = Path(os.environ["ORVITH_POWER"])
elif "ORVITH_DATA" in os.environ:
    POWER_PROGRAM = Path(os.environ["ORVITH_DATA"]).with_name("orvith_power")
else:
    POWER_PROGRAM = ROOT / "build" / "bin" / "orvith_power"


def run_program(args):
    out = subprocess.run([str(POWER_PROGRAM), *args, "--format=tsv"], capture_output=True, text=True, check=True)
    header, *rows = out.stdout.splitlines()
    return header.split("\t"), [row.split("\t") for row in rows]


# (program arguments, the same settings as keywords)
PROGRAM_CASES = [
    (["3", "1", "g", "110", "20", "20", "--models=0,4"], dict(reps=20, nsim=20, models=[0, 4])),
    (["2", "1", "c", "117", "19", "15", "3", "0.3", "1.5", "--seed=777", "--models=6,11",
      "--length=30,60", "--alpha=0.05,0.1"],
     dict(dim=2, kernel="c", transform="u", reps=19, nsim=15, nbandwidths=3, hmin=0.3, hmax=1.5, seed=777,
          models=[11, 6], lengths=[30, 60], alpha=[0.05, 0.1])),
    # A code that selects no transform is printed as itself; one thread, the plain statistic.
    (["2", "2", "d", "5", "10", "12", "2", "--models=13", "--alpha=0.2", "--threads=1", "--engine=reference"],
     dict(dim=2, lag=2, kernel="d", transform=5, reps=10, nsim=12, nbandwidths=2, models=13, alpha=0.2,
          threads=1, engine="reference")),
    # The combined test over several dimensions: a row per (M, bandwidth).
    (["2", "1", "g", "110", "19", "15", "2", "--dims=1-2", "--models=0,3", "--alpha=0.05,0.1"],
     dict(dims=[1, 2], reps=19, nsim=15, nbandwidths=2, models=[0, 3], alpha=[0.05, 0.1])),
]


@pytest.mark.skipif(not POWER_PROGRAM.exists(), reason=f"no program at {POWER_PROGRAM}")
@pytest.mark.parametrize("args,kwargs", PROGRAM_CASES)
def test_same_rows_as_the_power_program(args, kwargs):
    header, expected = run_program(args)
    table = orvith.power(**kwargs)
    assert header == list(orvith.PowerTable.columns)
    assert len(table) == len(expected) > 0
    for row, fields in zip(table, expected):
        assert list(row) == header
        for column, field in zip(header, fields):
            value = row[column]
            if isinstance(value, str):
                assert value == field, column
            elif isinstance(value, int):
                assert str(value) == field, column
            else:
                assert isinstance(value, float) and value == float(field), column


def test_rows_into_a_data_frame():
    pd = pytest.importorskip("pandas")
    table = orvith.power(reps=20, nsim=30, models=[0, 3], lengths=[40], alpha=[0.1, 0.05], nbandwidths=2)
    frame = table.to_frame()
    assert list(frame.columns) == list(orvith.PowerTable.columns)
    assert frame.to_dict("records") == list(table)
    assert list(frame["model"]) == [0] * 4 + [3] * 4 and list(frame["alpha"]) == [0.1, 0.1, 0.05, 0.05] * 2
    assert frame["power"].dtype == "float64" and frame["rejections"].dtype == "int64"
    # Each block's rows share the combined test's count; a lower level rejects no more series.
    for (model, alpha), block in frame.groupby(["model", "alpha"]):
        assert block["rejections"].nunique() == 1
        assert (block["power"] == block["rejections"] / 30).all()
    strict = frame[frame["alpha"] == 0.05].reset_index()
    loose = frame[frame["alpha"] == 0.1].reset_index()
    assert (strict["rejections_h"] <= loose["rejections_h"]).all()


@pytest.mark.parametrize("kwargs,message", [
    (dict(nsim=0), r"nsim \(Nsim\) must be an integer of at least 1, got 0"),
    (dict(reps=0), r"reps \(B\) must be an integer of at least 1, got 0"),
    (dict(dim=22), r"^dim and lag: M = 22 and L = 1 give \(M - 1\) L = 21, which must be below 20: models 11 to 13"),
    (dict(dim=4, lag=3, lengths=[50, 9]), "which must be below the shortest tested length, 9"),
    (dict(models=[3, 14]), "models: the processes are 0 to 13, got 14"),
    (dict(models=[]), "models must hold at least one value"),
    (dict(models=[1.5]), "models must be an integer, got 1.5"),
    (dict(models="0,4"), "models must be a number or a sequence of numbers"),
    (dict(lengths=[1]), "lengths must be from 2 to 100000000, got 1"),
    (dict(alpha=0), "alpha: levels must be above 0 and at most 1"),
    (dict(alpha=[0.05, 1.5]), "alpha: levels must be above 0 and at most 1"),
    (dict(alpha=[]), "alpha must hold at least one value"),
    (dict(alpha=["high"]), "alpha must be a real number"),
    (dict(alpha=["0.05"]), "^alpha must be a real number, got the string '0.05'$"),
    (dict(nsim="100"), "^nsim must be an integer, got the string '100'$"),
    (dict(hmax="2"), "^hmax must be a real number, got the string '2'$"),
    (dict(models=[True]), "^models must be an integer, got the truth value True$"),
    (dict(lengths=["50"]), "^lengths must be an integer, got the string '50'$"),
    (dict(seed=0), "seed needs a whole number from 1 to 2147483646, got 0"),
    (dict(seed=2147483647), "seed needs a whole number from 1 to 2147483646, got 2147483647"),
    (dict(threads=-1), r"threads needs a whole number of at least 0 \(0: all available\), got -1"),
    (dict(hmin=-1), "hmin must be a positive finite number"),
    (dict(kernel="x"), "kernel must be one of"),
    (dict(engine="slow"), "engine must be one of"),
    (dict(dims=[2, 2]), "dims must be in ascending order without repeats"),
    (dict(dims=[]), "dims must hold at least one value"),
])
def test_refusals_name_the_problem(kwargs, message):
    with pytest.raises(ValueError, match=message):
        orvith.power(**{"nsim": 5, "reps": 5, **kwargs})


def test_level_one_rejects_every_series_with_a_statistic():
    table = orvith.power(reps=5, nsim=6, nbandwidths=2, models=[0, 4], alpha=[1, 0.05])
    at_one = [row for row in table if row["alpha"] == 1]
    assert len(at_one) == 4
    for row in at_one:
        assert row["rejections"] == row["rejections_h"] == row["Nsim"] - row["not_a_number"]
        assert row["power"] == row["rejections"] / row["Nsim"]


def test_storage_that_cannot_be_had():
    with pytest.raises(MemoryError, match="cannot obtain storage for B = 2147483647"):
        orvith.power(reps=2**31 - 1, nbandwidths=2**31 - 1, nsim=1, models=0)


def test_gil_released_while_computing():
    done = threading.Event()
    span = []

    def work():
        t0 = time.perf_counter()
        orvith.power(models=0, nsim=400, reps=200, threads=1)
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


@pytest.mark.skipif(sys.platform == "win32", reason="needs kill -INT")
@pytest.mark.parametrize("threads", [1, None])
def test_ctrl_c_interrupts_promptly_and_leaves_nothing_behind(threads):
    small = orvith.power(models=[0, 5], nsim=10, reps=10)
    # Uninterrupted, this study would take minutes.
    killer = subprocess.Popen(["sh", "-c", f"sleep 0.5; kill -INT {os.getpid()}"])
    t0 = time.perf_counter()
    try:
        with pytest.raises(KeyboardInterrupt):
            orvith.power(nsim=100000, reps=500, threads=threads)
    finally:
        killer.wait()
    assert time.perf_counter() - t0 < 5
    assert orvith.power(models=[0, 5], nsim=10, reps=10) == small


def test_docstrings():
    assert "Parameters" in orvith.power.__doc__ and "to_frame" in orvith.power.__doc__
    assert "not_a_number" in orvith.PowerTable.__doc__ and orvith.PowerTable.to_frame.__doc__


def test_warnings_of_levels_no_p_value_reaches():
    table = orvith.power(reps=10, nsim=2, nbandwidths=1, models=0, alpha=[0.05, 0.5])
    assert table.warnings == ("with reps (B) = 10 the smallest p-value is 1/B = 0.1, so no series can be rejected "
                              "at the level 0.05: its powers are 0",)
    assert all(row["rejections"] == 0 for row in table if row["alpha"] == 0.05)
    assert orvith.power(reps=20, nsim=2, nbandwidths=1, models=0).warnings == ()


def test_signatures_spell_the_librarys_defaults():
    import inspect
    defaults = orvith._core.defaults()
    for function in (orvith.test, orvith.power):
        for name, parameter in inspect.signature(function).parameters.items():
            if name in defaults and name not in ("dims", "alpha"):
                assert parameter.default == defaults[name], (function.__name__, name)
    assert defaults["dims"] == [3]  # what dim=None with dims=None gives
    assert inspect.signature(orvith.power).parameters["alpha"].default == defaults["alpha"][0]
