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

The numbers are those the program ``orvith_data`` prints for the same
settings and seed, for any number of threads.
"""

from __future__ import annotations

import dataclasses
import operator
from typing import Any

import numpy as np

from . import _core

__all__ = ["test", "TestResult", "__version__"]
__version__: str = _core.version()

_KERNELS = {
    "gauss": _core.Kernel.gauss, "gaussian": _core.Kernel.gauss, "g": _core.Kernel.gauss,
    "cauchy": _core.Kernel.cauchy, "c": _core.Kernel.cauchy,
    "doubexp": _core.Kernel.doubexp, "d": _core.Kernel.doubexp,
}
_TRANSFORMS = {
    "normalise": _core.Transform.normalise, "normalize": _core.Transform.normalise, "n": _core.Transform.normalise,
    "uniform": _core.Transform.uniform, "u": _core.Transform.uniform,
    "cauchy": _core.Transform.cauchy, "c": _core.Transform.cauchy,
    "absolute": _core.Transform.absolute, "a": _core.Transform.absolute,
    "none": _core.Transform.none,
}
# The programs' codes: the low 8 bits of the number; any other code is none.
_TRANSFORM_CODES = {110: _core.Transform.normalise, 117: _core.Transform.uniform,
                    99: _core.Transform.cauchy, 97: _core.Transform.absolute}
_ENGINES = {"fast": _core.Engine.fast, "reference": _core.Engine.reference}
_INT32 = (-2**31, 2**31 - 1)
# The library's messages name the programs' settings; a Python caller gave keywords.
_SETTING_NAMES = {"M ": "dim (M) ", "L ": "lag (L) ", "B ": "reps (B) ", "Nh ": "bandwidths (Nh) "}


@dataclasses.dataclass(frozen=True)
class TestResult:
    """The result of :func:`test`.

    Attributes
    ----------
    statistic : numpy.ndarray
        The observed statistic per bandwidth (J - 2W, on the test's own
        scale: larger values speak against independence).
    pvalue : float
        The overall p-value, the minimum-p combination over the bandwidths,
        a multiple of 1/reps.
    pvalues : numpy.ndarray
        The permutation p-value of the observed series per bandwidth.
    bandwidths : numpy.ndarray
        The bandwidth grid, ``hmax`` first, ``hmin`` last.
    n : int
        The length of the series.
    """

    __test__ = False  # not a test class, whatever pytest thinks of its name

    statistic: np.ndarray
    pvalue: float
    pvalues: np.ndarray
    bandwidths: np.ndarray
    n: int


def _integer(name: str, value: Any) -> int:
    try:
        v = operator.index(value)
    except TypeError:
        raise ValueError(f"{name} must be an integer, got {value!r}") from None
    if not _INT32[0] <= v <= _INT32[1]:
        raise ValueError(f"{name} must be a 32-bit integer, got {v}")
    return v


def _real(name: str, value: Any) -> float:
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
        code = operator.index(value)
    except TypeError:
        raise ValueError(f"transform must be a name, a letter or a code such as 110, got {value!r}") from None
    code = min(max(code, _INT32[0]), _INT32[1]) & 0xFF  # as the programs read it
    return _TRANSFORM_CODES.get(code, _core.Transform.none)


def _series(x: Any) -> np.ndarray:
    if isinstance(x, (str, bytes)):
        raise ValueError("x must be a one-dimensional sequence of real numbers, got a string")
    try:
        a = np.asarray(x)
    except (TypeError, ValueError) as e:
        raise ValueError(f"x must be a one-dimensional sequence of real numbers ({e})") from None
    if a.ndim != 1:
        raise ValueError(f"x must be one-dimensional, got an array of shape {a.shape}")
    if a.dtype.kind not in "biuf":
        raise ValueError(f"x must hold real numbers, got values of type {a.dtype}")
    return a


def test(x: Any, dim: int = 3, lag: int = 1, kernel: str = "gauss", transform: str | int | None = "n",
         reps: int = 100, bandwidths: int = 5, hmin: float = 0.5, hmax: float = 2.0, seed: int = 1,
         threads: int | None = None, engine: str = "fast") -> TestResult:
    """Test one series for serial independence.

    Parameters
    ----------
    x : array_like
        The series, earliest value first: a list, a one-dimensional NumPy
        array of any real dtype and stride, a pandas Series. Every value
        must be finite.
    dim : int, default 3
        Embedding dimension M: coordinates per delay vector, >= 1.
    lag : int, default 1
        Lag L between the coordinates of a delay vector, >= 1.
    kernel : {"gauss", "cauchy", "doubexp"} or {"g", "c", "d"}, default "gauss"
    transform : str, int or None, default "n"
        Marginal transform applied first: "normalise" ("n", code 110,
        division by the standard deviation), "uniform" ("u", 117, rank
        scores), "cauchy" ("c", 99, Cauchy quantiles of the rank scores),
        "absolute" ("a", 97, absolute values, then normalised), or "none" /
        None. A number is read as the programs read it: its low 8 bits, any
        code other than those four selecting no transform.
    reps : int, default 100
        Replicates B: the series and ``reps - 1`` permutations of it, >= 1.
        Every p-value is a multiple of 1/reps.
    bandwidths : int, default 5
        Number Nh of bandwidths in the grid, >= 1.
    hmin, hmax : float, default 0.5 and 2.0
        Last and first bandwidth of the geometric grid, > 0.
    seed : int, default 1
        The random stream starts from the state -seed, 1 <= seed <= 2147483646.
    threads : int or None, default None
        At most this many threads; None: all available cores.
    engine : {"fast", "reference"}, default "fast"
        "reference" computes the plain statistic on one thread (for checks).

    Returns
    -------
    TestResult
        With ``pvalue``, ``pvalues``, ``statistic``, ``bandwidths`` and ``n``.

    Raises
    ------
    ValueError
        For a setting out of range, or a series that cannot be tested: not
        one-dimensional, not real, holding NaN or infinities, too short for
        the embedding, constant, or not finite after its transform.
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
    a = _series(x)
    if threads is None:
        threads = 0
    else:
        threads = _integer("threads", threads)
        if threads < 1:
            raise ValueError(f"threads must be None (all available) or at least 1, got {threads}")
    args = (a, _integer("dim", dim), _integer("lag", lag), _choice("kernel", kernel, _KERNELS),
            _transform(transform), _integer("reps", reps), _integer("bandwidths", bandwidths),
            _real("hmin", hmin), _real("hmax", hmax), _integer("seed", seed), threads,
            _choice("engine", engine, _ENGINES))
    try:
        pvalue, pvalues, statistic, grid, n = _core.test(*args)
    except ValueError as e:
        message = str(e)
        for setting, keyword in _SETTING_NAMES.items():
            if message.startswith(setting):
                raise ValueError(keyword + message[len(setting):]) from None
        raise
    return TestResult(statistic=statistic, pvalue=pvalue, pvalues=pvalues, bandwidths=grid, n=n)
