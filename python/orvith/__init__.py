"""orvith: an exact permutation test of serial independence.

The test embeds a univariate series in delay vectors of dimension ``dim``
with lag ``lag``, measures with a kernel quadratic form how far they are
from having independent coordinates, on a geometric grid of bandwidths from
``hmax`` down to ``hmin``, and calibrates each bandwidth and their
minimum-p combination on ``reps - 1`` random permutations of the series.
Small p-values speak against serial independence. The p-values are exact
for any length of series: no asymptotic distribution is assumed.

>>> import orvith
>>> r = orvith.test([0.3, -1.2, 0.8, 2.1, -0.4, 0.9, -1.7, 0.2, 1.1, -0.6])
>>> r.pvalue   # doctest: +SKIP
>>> statistic, pvalue = r   # unpacks as scipy's results do

A 2-D array or DataFrame is several series, one per column, each tested as
it would be alone. Each setting worth hearing about is issued as an
:class:`OrvithWarning`. The names of the settings and results in every face:
docs/names.md.

The numbers are those the program ``orvith_data`` prints for the same
settings and seed, for any number of threads. :func:`power` runs the power
study of the program ``orvith_power``: its rows are those of its
``--format=tsv`` table.
"""

from __future__ import annotations

import dataclasses
import operator
import sys
import warnings
from typing import Any

import numpy as np

from . import _core

__all__ = ["test", "TestResult", "TestResults", "OrvithWarning", "power", "PowerTable", "__version__"]
__version__: str = _core.version()

# The names a caller may give, from the library's tables: the word, the
# letter and (kernels) the name, e.g. "gauss", "g", "gaussian".
_KERNELS = {spelling.lower(): value for value, letter, word, name in _core.kernels()
            for spelling in (word, letter, name)}
_TRANSFORMS = {spelling: value for value, letter, word, other in _core.transforms()
               for spelling in (word, letter, other) if spelling}
_KERNEL_WORDS = {value: word for value, letter, word, name in _core.kernels()}
_TRANSFORM_LETTERS = {value: letter or word for value, letter, word, other in _core.transforms()}
_ENGINES = {value.name: value for value in _core.Engine.__members__.values()}
_INT32 = (-2**31, 2**31 - 1)
_INT64 = (-2**63, 2**63 - 1)


class OrvithWarning(UserWarning):
    """A setting worth hearing about before trusting a result (too few
    ``reps`` to reject at 5%, a grid too wide for rank scores); it changes
    no number. Silence it with ``warnings.simplefilter("ignore", orvith.OrvithWarning)``."""


def _warn(texts: Any, stacklevel: int) -> None:
    for text in dict.fromkeys(texts):  # once each, in order
        warnings.warn(text, OrvithWarning, stacklevel=stacklevel + 1)


def _frame(rows: Any, columns: list, index: Any = None) -> Any:
    try:
        import pandas as pd
    except ImportError:
        raise ImportError("to_frame needs pandas (Debian: python3-pandas)") from None
    return pd.DataFrame(rows, columns=columns, index=index)


def _plain(value: Any) -> Any:
    """A field as plain Python values (lists, floats), as JSON takes them."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, (tuple, list)):
        return [_plain(v) for v in value]
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    return value


def _same_fields(a: Any, b: Any) -> bool:
    """Equal fields, arrays value by value, a NaN statistic equal to itself."""
    if type(a) is not type(b):
        return False
    for f in dataclasses.fields(a):
        u, v = getattr(a, f.name), getattr(b, f.name)
        if isinstance(u, np.ndarray) or isinstance(v, np.ndarray):
            if not np.array_equal(u, v, equal_nan=np.asarray(u).dtype.kind == "f"):
                return False
        elif not (u == v or (isinstance(u, float) and isinstance(v, float) and u != u and v != v)):
            return False
    return True


@dataclasses.dataclass(frozen=True, eq=False)
class TestResult:
    """The result of :func:`test` on one series.

    It unpacks as scipy's test results do: ``statistic, pvalue = orvith.test(x)``.
    The fields have the same names and meanings in R's result
    (docs/names.md).

    Attributes
    ----------
    statistic : float
        The combined test's statistic: the smallest p-value over the
        entries (what R's ``htest`` shows as its statistic).
    pvalue : float
        The overall p-value, the minimum-p combination over the bandwidths
        (and dimensions), a multiple of 1/reps.
    pvalues : numpy.ndarray
        The permutation p-value of the observed series per entry: per
        bandwidth; with several dimensions, per (dimension, bandwidth),
        dimension-major.
    statistics : numpy.ndarray
        The observed kernel statistic per entry (J - 2W, on the test's own
        scale: larger values speak against independence).
    bandwidths : numpy.ndarray
        The bandwidth grid, ``hmax`` first, ``hmin`` last: entry i of
        ``pvalues`` is at bandwidth ``bandwidths[i % len(bandwidths)]``.
    dims : numpy.ndarray
        The embedding dimension of each entry of ``pvalues``.
    n : int
        The length of the series.
    seed : int
        The seed of the permutations.
    settings : dict
        The test's settings by :func:`test`'s argument names: ``dims``,
        ``lag``, ``kernel`` (its word), ``transform`` (its letter, or
        ``"none"``), ``reps``, ``nbandwidths``, ``hmin``, ``hmax``, ``seed``,
        ``engine``.
    warnings : tuple of str
        Settings worth hearing about before trusting the result, each also
        issued as an :class:`OrvithWarning`; they change no number.
    """

    __test__ = False  # not a test class, whatever pytest thinks of its name

    statistic: float
    pvalue: float
    pvalues: np.ndarray
    statistics: np.ndarray
    bandwidths: np.ndarray
    dims: np.ndarray
    n: int
    seed: int = 1
    settings: dict = dataclasses.field(default_factory=dict)
    warnings: tuple[str, ...] = ()

    def __iter__(self) -> Any:
        return iter((self.statistic, self.pvalue))

    def __len__(self) -> int:
        return 2

    def __getitem__(self, i: Any) -> Any:
        return (self.statistic, self.pvalue)[i]

    def to_dict(self) -> dict:
        """Every field by name, as plain Python values (lists, not arrays)."""
        return {f.name: _plain(getattr(self, f.name)) for f in dataclasses.fields(self)}

    def __eq__(self, other: Any) -> bool:
        return _same_fields(self, other)

    def to_frame(self) -> Any:
        """One row per entry: ``dims``, ``bandwidths``, ``statistics`` and
        ``pvalues`` (needs pandas)."""
        nh = len(self.bandwidths)
        h = [self.bandwidths[i % nh] for i in range(len(self.pvalues))]
        return _frame({"dims": self.dims, "bandwidths": h, "statistics": self.statistics,
                       "pvalues": self.pvalues}, ["dims", "bandwidths", "statistics", "pvalues"])


@dataclasses.dataclass(frozen=True, eq=False)
class TestResults:
    """The result of :func:`test` on several series (a 2-D ``x``): the
    fields of :class:`TestResult` with the series along the first axis, as
    scipy's tests give arrays for 2-D input. It unpacks the same way:
    ``statistic, pvalue = orvith.test(X)`` gives one of each per series.

    Attributes
    ----------
    statistic, pvalue : numpy.ndarray
        One per series.
    pvalues, statistics : numpy.ndarray
        Shape (series, entries).
    n : numpy.ndarray
        The length of each series.
    bandwidths, dims, seed, settings, warnings
        As in :class:`TestResult`, shared by every series.
    names : tuple
        The series' labels: a DataFrame's column names (with ``axis=0``),
        else their positions.
    results : tuple of TestResult
        Each series' own result, exactly what ``test`` on it alone gives.
    """

    __test__ = False

    statistic: np.ndarray
    pvalue: np.ndarray
    pvalues: np.ndarray
    statistics: np.ndarray
    bandwidths: np.ndarray
    dims: np.ndarray
    n: np.ndarray
    seed: int
    settings: dict
    warnings: tuple[str, ...]
    names: tuple
    results: tuple

    @classmethod
    def of(cls, results: list, names: tuple) -> "TestResults":
        first = results[0]
        return cls(statistic=np.array([r.statistic for r in results]),
                   pvalue=np.array([r.pvalue for r in results]),
                   pvalues=np.array([r.pvalues for r in results]),
                   statistics=np.array([r.statistics for r in results]),
                   bandwidths=first.bandwidths, dims=first.dims, n=np.array([r.n for r in results]),
                   seed=first.seed, settings=first.settings,
                   warnings=tuple(dict.fromkeys(w for r in results for w in r.warnings)),
                   names=names, results=tuple(results))

    def __iter__(self) -> Any:
        return iter((self.statistic, self.pvalue))

    def __len__(self) -> int:
        return 2

    def __getitem__(self, i: Any) -> Any:
        return (self.statistic, self.pvalue)[i]

    def to_dict(self) -> dict:
        """Every field but ``results`` by name, as plain Python values."""
        return {f.name: _plain(getattr(self, f.name)) for f in dataclasses.fields(self) if f.name != "results"}

    def __eq__(self, other: Any) -> bool:
        return _same_fields(self, other)

    def to_frame(self) -> Any:
        """One row per series, indexed by ``names``: ``statistic``,
        ``pvalue`` and ``n`` (needs pandas)."""
        return _frame({"statistic": self.statistic, "pvalue": self.pvalue, "n": self.n},
                      ["statistic", "pvalue", "n"], index=list(self.names))


def _not_text_or_logical(name: str, value: Any, kind: str) -> None:
    """Text and truth values are refused as numeric settings, for every
    setting alike and whatever Python could read them as, as R refuses
    them."""
    if isinstance(value, (str, bytes)) or np.asarray(value).dtype.kind in "SU":
        raise ValueError(f"{name} must be {kind}, got the string {value!r}")
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"{name} must be {kind}, got the truth value {value!r}")


def _integer(name: str, value: Any) -> int:
    _not_text_or_logical(name, value, "an integer")
    try:
        v = operator.index(value)
    except TypeError:
        raise ValueError(f"{name} must be an integer, got {value!r}") from None
    if not _INT32[0] <= v <= _INT32[1]:
        raise ValueError(f"{name} must be a 32-bit integer, got {v}")
    return v


def _real(name: str, value: Any) -> float:
    _not_text_or_logical(name, value, "a real number")
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{name} must be a real number, got {value!r}") from None


def _choice(name: str, value: Any, table: dict) -> Any:
    if isinstance(value, str) and value.lower() in table:
        return table[value.lower()]
    names = ", ".join(repr(k) for k in table)
    raise ValueError(f"{name} must be one of {names}; got {value!r}")


def _transform(value: Any) -> Any:
    if value is None:
        return _core.Transform.none
    if isinstance(value, str):
        return _choice("transform", value, _TRANSFORMS)
    try:
        if isinstance(value, (bool, np.bool_)):
            raise TypeError
        code = operator.index(value)
    except TypeError:
        raise ValueError(f"transform must be a name, a letter or a code such as 110, got {value!r}") from None
    return _core.transform_of_code(min(max(code, _INT64[0]), _INT64[1]))


def _threads(value: Any) -> int:
    """None: all available, which the library spells 0."""
    return 0 if value is None else _integer("threads", value)


def _optional(name: str, value: Any) -> int | None:
    return None if value is None else _integer(name, value)


def _dims(value: Any) -> list | None:
    return None if value is None else _list("dims", value, _integer)


def _list(name: str, value: Any, item: Any) -> list:
    """A number or a sequence of them as a list; None stays None."""
    if value is None:
        return []
    if isinstance(value, (str, bytes)):
        raise ValueError(f"{name} must be a number or a sequence of numbers, got {value!r}")
    try:
        items = list(value)
    except TypeError:
        items = [value]
    if not items:
        raise ValueError(f"{name} must hold at least one value")
    return [item(name, v) for v in items]


_LOGICAL = ("x must hold real numbers, got truth values (a logical series is refused; "
            "convert it, e.g. with x.astype(float), if 0 and 1 are meant)")


def _missing(i: int, what: str) -> ValueError:
    # The shape of the library's refusal of NaN: a missing value is no more a number.
    return ValueError(f"x: value {i} of the series (counting from 0) is {what}, not a finite number")


def _element(i: int, v: Any) -> float:
    """One value of an object array (Decimal, Fraction, Python integers, a
    list holding None) as float() rounds it: the nearest double, as the
    programs read decimal text."""
    pandas = sys.modules.get("pandas")  # only a series that pandas made can hold pd.NA
    if v is None or (pandas is not None and v is pandas.NA):
        raise _missing(i, "missing")
    if isinstance(v, (bool, np.bool_)):
        raise ValueError(_LOGICAL)
    if not isinstance(v, (str, bytes, complex, np.complexfloating)):
        try:
            return float(v)
        except OverflowError:
            raise ValueError(f"x: value {i} of the series (counting from 0) is too large for a double") from None
        except (TypeError, ValueError):
            pass
    raise ValueError(f"x must hold real numbers, got value {i} of type {type(v).__name__}: {v!r}")


def _nullable(x: Any) -> np.ndarray | None:
    """A pandas series of a nullable numeric dtype (Int64, Float64, ...) as
    doubles, refusing a missing value by its position; None for anything
    else."""
    dtype = getattr(x, "dtype", None)
    if not (hasattr(dtype, "na_value") and hasattr(x, "isna") and hasattr(x, "to_numpy")):
        return None
    if dtype.kind == "b":
        raise ValueError(_LOGICAL)
    if dtype.kind not in "iuf" or np.ndim(x) != 1:
        return None
    missing = np.flatnonzero(np.asarray(x.isna()))
    if missing.size:
        raise _missing(int(missing[0]), "missing")
    return np.asarray(x.to_numpy(dtype=np.float64))


def _series(x: Any) -> np.ndarray:
    if isinstance(x, (str, bytes)):
        raise ValueError("x must be a one-dimensional sequence of real numbers, got a string")
    if np.ma.isMaskedArray(x):
        masked = np.flatnonzero(np.ma.getmaskarray(x))
        if masked.size and np.ndim(x) == 1:
            raise _missing(int(masked[0]), "masked")
        x = np.ma.getdata(x)
    nullable = _nullable(x)
    if nullable is not None:
        return nullable
    try:
        a = np.asarray(x)
    except (TypeError, ValueError) as e:
        raise ValueError(f"x must be a one-dimensional sequence of real numbers ({e})") from None
    if a.ndim != 1:
        several = ", or two-dimensional for several series," if a.ndim > 2 else ","
        raise ValueError(f"x must be one-dimensional{several} got an array of shape {a.shape}")
    if a.dtype.kind == "b":
        raise ValueError(_LOGICAL)
    if a.dtype.kind == "O":
        a = np.fromiter((_element(i, v) for i, v in enumerate(a)), dtype=np.float64, count=a.size)
    if a.dtype.kind not in "iuf":
        raise ValueError(f"x must hold real numbers, got values of type {a.dtype}")
    return a


def test(x: Any, dim: int | None = None, lag: int = 1, kernel: str = "gauss", transform: str | int | None = "n",
         reps: int = 100, nbandwidths: int = 5, hmin: float = 0.5, hmax: float = 2.0, seed: int = 1,
         threads: int | None = None, engine: str = "fast", dims: Any = None,
         axis: int = 0) -> TestResult | TestResults:
    """Test a series, or each series of a 2-D array, for serial independence.

    Parameters
    ----------
    x : array_like
        The series, earliest value first: a list, a one-dimensional NumPy
        array of any integer or floating dtype and stride, a pandas Series
        (nullable Int64 and Float64 too). Values that are not doubles
        (Decimal, Fraction, large integers) are taken as float() rounds
        them. Every value must be finite and present: NaN, infinities,
        masked values, None and pd.NA are refused with their position.
        Truth values are refused: convert them if 0 and 1 are meant.
        A 2-D array or DataFrame holds several series, tested one by one
        with the same settings (see ``axis``).
    dim : int or None, default None
        Embedding dimension M: coordinates per delay vector, >= 1; the same
        as ``dims=[dim]``. Neither given: M = 3.
    lag : int, default 1
        Lag L between the coordinates of a delay vector, >= 1.
    kernel : {"gauss", "cauchy", "doubexp"} or {"g", "c", "d"}, default "gauss"
    transform : str, int or None, default "n"
        Marginal transform applied first: "normalise" ("n", code 110,
        centred and divided by the standard deviation), "uniform" ("u", 117, rank
        scores), "cauchy" ("c", 99, Cauchy quantiles of the rank scores),
        "absolute" ("a", 97, absolute values, then normalised), or "none" /
        None. A number is read as the programs read it: its low 8 bits, any
        code other than those four selecting no transform.
    reps : int, default 100
        Replicates B: the series and ``reps - 1`` permutations of it, >= 1.
        Every p-value is a multiple of 1/reps.
    nbandwidths : int, default 5
        Number Nh of bandwidths in the grid, >= 1 (the grid itself is the
        result's ``bandwidths``).
    hmin, hmax : float, default 0.5 and 2.0
        Last and first bandwidth of the geometric grid, > 0.
    seed : int, default 1
        The random stream starts from the state -seed, 1 <= seed <= 2147483646.
    threads : int or None, default None
        At most this many threads; None or 0: all available cores.
    engine : {"fast", "reference"}, default "fast"
        "reference" computes the plain statistic on one thread (for checks).
    dims : int, sequence of int or None, default None
        Several embedding dimensions in one test, ascending without
        repeats, instead of ``dim``: every (dimension, bandwidth) gets its
        p-value from the same permutations, all dimensions use the delay
        vectors of the largest, and ``pvalue`` combines them all exactly as
        it combines the bandwidths. Giving both ``dim`` and ``dims`` is
        refused.
    axis : int, default 0
        For a 2-D ``x``, the axis along which each series runs: 0 (the
        default) tests each column, 1 each row.

    Returns
    -------
    TestResult or TestResults
        For one series a :class:`TestResult` (``statistic, pvalue =
        orvith.test(x)`` unpacks it); for a 2-D ``x`` a :class:`TestResults`,
        the same fields with one entry per series, each series' result
        exactly what a test of it alone gives.

    Warns
    -----
    OrvithWarning
        For each of the result's ``warnings``, once per call.

    Raises
    ------
    ValueError
        For a setting out of range, or a series that cannot be tested: not
        one-dimensional, not real, logical, holding NaN, infinities or
        missing values, too short for the embedding, constant, or not
        finite after its transform; for a numeric setting given as a string
        or a truth value.
    MemoryError
        When the arrays of the test cannot be had.
    KeyboardInterrupt
        On Ctrl-C (a SIGINT) during the computation, which then stops
        promptly and leaves nothing behind.

    Notes
    -----
    The GIL is released while the test computes, so Python threads may test
    series in parallel; the results do not depend on the number of threads.
    """
    args = (_optional("dim", dim), _dims(dims), _integer("lag", lag), _choice("kernel", kernel, _KERNELS),
            _transform(transform), _integer("reps", reps), _integer("nbandwidths", nbandwidths),
            _real("hmin", hmin), _real("hmax", hmax), _integer("seed", seed), _threads(threads),
            _choice("engine", engine, _ENGINES))
    several = _several(x, axis)
    if several is None:
        result = _test_one(_series(x), args)
        _warn(result.warnings, stacklevel=2)
        return result
    names, columns = several
    if not columns:
        raise ValueError(f"x holds no series: a 2-D x of shape {np.shape(x)}")
    results = []
    for name, column in zip(names, columns):
        try:
            results.append(_test_one(_series(column), args))
        except ValueError as e:
            raise ValueError(f"series {name!r} of x: {e}") from None
    out = TestResults.of(results, names)
    _warn(out.warnings, stacklevel=2)
    return out


def _test_one(a: np.ndarray, args: tuple) -> TestResult:
    dim, dims, lag, kernel, transform, reps, nbandwidths, hmin, hmax, seed, threads, engine = args
    r = _core.test(a, *args)
    pvalues = r["pvalues"]
    settings = {"dims": [int(d) for d in dict.fromkeys(r["dims"].tolist())], "lag": lag,
                "kernel": _KERNEL_WORDS[kernel], "transform": _TRANSFORM_LETTERS[transform], "reps": reps,
                "nbandwidths": nbandwidths, "hmin": hmin, "hmax": hmax, "seed": seed, "engine": engine.name}
    return TestResult(statistic=float(pvalues.min()) if pvalues.size else float("nan"), pvalue=r["pvalue"],
                      pvalues=pvalues, statistics=r["statistics"], bandwidths=r["bandwidths"], dims=r["dims"],
                      n=r["n"], seed=seed, settings=settings, warnings=r["warnings"])


def _several(x: Any, axis: Any) -> tuple | None:
    """The series of a 2-D x, with their labels; None for anything else,
    which _series then takes or refuses."""
    if isinstance(x, (str, bytes)):
        return None
    try:
        ndim = x.ndim if hasattr(x, "ndim") else np.ndim(x)
    except (TypeError, ValueError):
        return None
    _not_text_or_logical("axis", axis, "0 or 1")
    try:
        along = operator.index(axis)
    except TypeError:
        raise ValueError(f"axis must be 0 or 1, got {axis!r}") from None
    if ndim != 2:
        if ndim == 1 and along not in (0, -1):
            raise ValueError(f"axis must be 0 (or -1) for a one-dimensional x, got {along}")
        return None
    if along not in (0, 1, -1, -2):
        raise ValueError(f"axis must be 0 or 1 for a 2-D x, got {along}")
    along %= 2
    if hasattr(x, "iloc") and hasattr(x, "columns"):  # a DataFrame: its columns keep their dtypes and names
        labels = x.columns if along == 0 else x.index
        columns = [x.iloc[:, j] if along == 0 else x.iloc[j, :] for j in range(len(labels))]
        return tuple(labels), columns
    a = x if np.ma.isMaskedArray(x) else np.asarray(x)
    rows = np.ma.swapaxes(a, 0, 1) if along == 0 else a
    return tuple(range(len(rows))), list(rows)


class PowerTable(list):
    """The rows of :func:`power`: a list of dicts, one per process, tested
    length, level and bandwidth (or (dimension, bandwidth) with ``dims``), in the order of the study (processes
    ascending, then lengths as given, levels as given, bandwidths from
    ``hmax`` down).

    Every row has the keys of :attr:`columns`, the columns of
    ``orvith_power --format=tsv``, with the same numbers:

    model, name
        The process (0 is independent noise, 1 to 13 are dependent) and its
        name, e.g. ``"AR(1)"``.
    kernel, transform
        The kernel's letter and the transform's letter, as the table prints
        them: a transform code that selects no transform as its number
        (``"0"`` for ``"none"``).
    N, Nh, hmin, hmax, Nsim, B, M, L, alpha, seed
        The tested length and the settings of the study; with ``dims``, M
        is the row's embedding dimension.
    bandwidth, rejections_h, power_h, power_h_lo, power_h_hi
        This row's bandwidth, the series rejected at it alone, their share
        and its 95% Wilson interval.
    rejections, power, power_lo, power_hi
        The same for the combined test (equal on every row of a process,
        length and level).
    not_a_number
        Series whose statistic was not a number, counted as not rejected.

    :attr:`warnings` holds the study's settings worth hearing about (a level
    that no p-value can reach with ``reps``, a grid too wide for rank
    scores); they change no number.
    """

    warnings: tuple[str, ...] = ()

    columns: tuple[str, ...] = _core.power_columns()

    def to_frame(self) -> Any:
        """The rows as a pandas DataFrame with the columns in :attr:`columns`'s order.

        Raises ImportError when pandas is not installed.
        """
        try:
            import pandas as pd
        except ImportError:
            raise ImportError("PowerTable.to_frame needs pandas (Debian: python3-pandas)") from None
        return pd.DataFrame(list(self), columns=list(self.columns))


def _transform_label(value: Any, label: str) -> str:
    """The table's transform column: a code that selects no transform is
    printed as itself (its low 8 bits), as orvith_power prints it."""
    if isinstance(value, str) or value is None or label != "0":
        return label
    code = min(max(operator.index(value), _INT32[0]), _INT32[1]) & 0xFF
    return chr(code) if 33 <= code <= 126 else str(code)


def power(dim: int | None = None, lag: int = 1, kernel: str = "gauss", transform: str | int | None = "n",
          reps: int = 100, nsim: int = 1000, nbandwidths: int = 5, hmin: float = 0.5, hmax: float = 2.0,
          seed: int = 1, threads: int | None = None, engine: str = "fast", models: Any = None,
          lengths: Any = None, alpha: Any = 0.05, dims: Any = None) -> PowerTable:
    """Run the power study of the test over the built-in processes.

    For each chosen process and tested length, simulates ``nsim`` series,
    tests each one with the settings given (as :func:`test` does) and counts
    how often the test rejects at each level, overall and per bandwidth.
    The rows are those of ``orvith_power --format=tsv`` for the same
    settings, for any number of threads.

    Parameters
    ----------
    dim, lag, kernel, transform, reps, nbandwidths, hmin, hmax, engine
        The test's settings, as for :func:`test`; ``(dim - 1) * lag`` must
        stay below the shortest tested length.
    nsim : int, default 1000
        Simulated series per process and length, >= 1.
    seed : int, default 1
        Every process and length starts the random stream from the state
        -seed, 1 <= seed <= 2147483646.
    threads : int or None, default None
        At most this many threads; None or 0: all available cores.
    models : int, sequence of int or None, default None
        The processes to run, 0 to 13 (run in ascending order); None: all 14.
    lengths : int, sequence of int or None, default None
        Tested series lengths (2 to 100000000), in this order; None: each
        process's own (100; 50 for model 6; 20 for models 11 to 13).
    alpha : float or sequence of float, default 0.05
        Levels in (0, 1]; a p-value <= alpha rejects.
    dims : int, sequence of int or None, default None
        The power of the test over several embedding dimensions (as for
        :func:`test`): each block has a row per (dimension, bandwidth),
        dimension-major, the dimension in ``M``, and ``power`` is the
        combined test's. Giving both ``dim`` and ``dims`` is refused.

    Returns
    -------
    PowerTable
        A list of dicts, one per process, length, level and bandwidth, with
        the keys in ``PowerTable.columns``; ``.to_frame()`` gives a pandas
        DataFrame.

    Warns
    -----
    OrvithWarning
        For each of the table's ``warnings``.

    Raises
    ------
    ValueError
        For a setting out of range, naming it.
    MemoryError
        When the arrays of the study cannot be had.
    KeyboardInterrupt
        On Ctrl-C (a SIGINT) during the study, which then stops promptly;
        no rows are returned.

    Notes
    -----
    The GIL is released while the study computes.
    """
    args = (_optional("dim", dim), _dims(dims), _integer("lag", lag),
            _choice("kernel", kernel, _KERNELS), _transform(transform), _integer("reps", reps),
            _integer("nsim", nsim),
            _integer("nbandwidths", nbandwidths), _real("hmin", hmin), _real("hmax", hmax), _integer("seed", seed),
            _threads(threads), _choice("engine", engine, _ENGINES), _list("models", models, _integer),
            _list("lengths", lengths, _integer), _list("alpha", alpha, _real))
    rows, warnings = _core.power(*args)
    table = PowerTable(rows)
    table.warnings = warnings
    _warn(warnings, stacklevel=2)
    label = _transform_label(transform, table[0]["transform"]) if table else None
    for row in table:
        row["transform"] = label
    return table
