"""The result's names as the library's table gives them, its warnings as
Python warnings, and several series in one call."""

import json
import os
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest

import orvith
from orvith import _core

ROOT = Path(__file__).resolve().parents[2]
DATA_PROGRAM = Path(os.environ.get("ORVITH_DATA", ROOT / "build" / "bin" / "orvith_data"))


def normal(n, seed):
    return np.random.default_rng(seed).standard_normal(n)


@pytest.mark.skipif(not DATA_PROGRAM.exists(), reason=f"no program at {DATA_PROGRAM}")
def test_every_result_field_of_the_table_with_the_programs_values(tmp_path):
    x = normal(60, 3)
    data = tmp_path / "series.txt"
    data.write_text("\n".join(repr(float(v)) for v in x) + "\n")
    out = subprocess.run([str(DATA_PROGRAM), str(data), "--dims=2,3", "-B", "10", "--seed=7", "--format=json"],
                         capture_output=True, text=True, check=True)
    expected = json.loads(out.stdout)
    with pytest.warns(orvith.OrvithWarning):
        r = orvith.test(x, dims=[2, 3], reps=10, seed=7)
    fields = r.to_dict()
    for key, cli, python, r_name, meaning in _core.result_names():
        assert python in fields, key
        if key == "statistics":  # the JSON writes eight digits
            assert fields[python] == pytest.approx(expected[cli], rel=1e-7)
        elif cli and key != "warnings":  # warnings are worded for each face
            assert fields[python] == expected[cli], key
    assert len(r.warnings) == len(expected["warnings"]) == 1
    assert r.statistic == min(r.pvalues)
    python_settings = {python for key, cli, python, r_name in _core.setting_names()}
    assert set(r.settings) <= python_settings
    assert r.settings == dict(dims=[2, 3], lag=1, kernel="gauss", transform="n", reps=10, nbandwidths=5,
                              hmin=0.5, hmax=2.0, seed=7, engine="fast")


def test_result_unpacks_as_scipys_and_becomes_a_table():
    pd = pytest.importorskip("pandas")
    r = orvith.test(normal(50, 1), dims=[1, 2], nbandwidths=3, kernel="c", transform=366)
    assert r == orvith.test(normal(50, 1), dims=[1, 2], nbandwidths=3, kernel="c", transform=366)
    assert r != orvith.test(normal(50, 2), dims=[1, 2], nbandwidths=3, kernel="c", transform=366)
    statistic, pvalue = r
    assert (statistic, pvalue) == (r[0], r[1]) == (r.statistic, r.pvalue)
    assert r.settings["kernel"] == "cauchy" and r.settings["transform"] == "n"
    json.dumps(r.to_dict())  # plain values throughout
    frame = r.to_frame()
    assert list(frame.columns) == ["dims", "bandwidths", "statistics", "pvalues"]
    assert list(frame["dims"]) == [1, 1, 1, 2, 2, 2]
    assert list(frame["bandwidths"]) == [*r.bandwidths, *r.bandwidths]
    assert list(frame["pvalues"]) == list(r.pvalues)
    assert isinstance(frame, pd.DataFrame)


@pytest.mark.parametrize("call,match", [
    (lambda x: orvith.test(x, reps=10), r"^with reps \(B\) = 10 the smallest p-value is 1/B = 0\.1"),
    (lambda x: orvith.test(x, transform="u"), r"hmin=0\.15 hmax=0\.6 match"),
    (lambda x: orvith.test(np.column_stack([x, -x]), reps=10), r"^with reps \(B\) = 10"),
    (lambda x: orvith.power(reps=10, nsim=2, nbandwidths=1, models=0), r"^with reps \(B\) = 10 .* no series"),
])
def test_warnings_are_issued_as_the_packages_own(call, match):
    x = normal(30, 2)
    with pytest.warns(orvith.OrvithWarning, match=match) as caught:
        result = call(x)
    assert [str(w.message) for w in caught] == list(result.warnings)  # each once, as the result carries them
    assert issubclass(orvith.OrvithWarning, UserWarning)
    assert caught[0].filename == __file__  # pointing at the caller's line


def test_settings_worth_no_warning_give_none():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        orvith.test(normal(30, 2), reps=20)
        orvith.power(reps=20, nsim=2, nbandwidths=1, models=0)


def test_each_series_of_a_2d_call_is_its_call_alone():
    pd = pytest.importorskip("pandas")
    columns = np.column_stack([normal(40, 5), np.round(normal(40, 6), 1), np.arange(40) % 7])
    alone = [orvith.test(columns[:, j], dims=[1, 3], reps=30) for j in range(3)]
    frame = pd.DataFrame(columns, columns=["a", "b", "c"]).astype({"c": "Int64"})
    for x, axis, names in [(columns, 0, (0, 1, 2)), (columns.T, 1, (0, 1, 2)), (columns.T.tolist(), -1, (0, 1, 2)),
                           (frame, 0, ("a", "b", "c"))]:
        many = orvith.test(x, dims=[1, 3], reps=30, axis=axis)
        assert many.names == names
        assert many.results == tuple(alone), axis
        statistic, pvalue = many
        assert list(pvalue) == [r.pvalue for r in alone] and list(statistic) == [r.statistic for r in alone]
        assert many.pvalues.shape == many.statistics.shape == (3, 10)
        assert [list(row) for row in many.pvalues] == [list(r.pvalues) for r in alone]
        assert list(many.to_frame()["pvalue"]) == list(pvalue)
        assert list(many.to_frame().index) == list(names)


@pytest.mark.parametrize("call,message", [
    (lambda: orvith.test(np.column_stack([normal(20, 1), np.full(20, 2.0)])),
     "series 1 of x: x: all 20 values are equal"),
    (lambda: orvith.test(np.column_stack([normal(20, 1), [np.nan] + [1.0] * 19])),
     "series 1 of x: x: value 0 of the series (counting from 0) is not a finite number"),
    (lambda: orvith.test(np.zeros((5, 0))), "x holds no series: a 2-D x of shape (5, 0)"),
    (lambda: orvith.test(np.zeros((5, 2)), axis=2), "axis must be 0 or 1 for a 2-D x, got 2"),
    (lambda: orvith.test(np.arange(5.0), axis=1), "axis must be 0 (or -1) for a one-dimensional x, got 1"),
])
def test_a_2d_call_names_the_series_it_refuses(call, message):
    with pytest.raises(ValueError) as refusal:
        call()
    assert str(refusal.value).startswith(message)


def test_names_table_in_the_docs_holds_the_librarys_names():
    names = ROOT / "docs" / "names.md"
    if not names.exists():
        pytest.skip("no docs/names.md beside the package's source")
    lines = names.read_text().splitlines()
    rows = [*(("`" + "` | `".join(n[1:]) + "`") for n in _core.setting_names()),
            *(("`" + "` | `".join(n[1:4]) + "`").replace("``", "-") for n in _core.result_names())]
    for row in rows:
        assert any(line.startswith("| " + row + " |") for line in lines), row
