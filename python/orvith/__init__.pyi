# Type hints of the package orvith.
from typing import Any, ClassVar, Iterator, Sequence, SupportsFloat, SupportsIndex

import numpy as np
import numpy.typing as npt

__version__: str

class OrvithWarning(UserWarning): ...

class TestResult:
    """The result of test() on one series; unpacks as (statistic, pvalue)."""
    statistic: float
    pvalue: float
    pvalues: np.ndarray
    statistics: np.ndarray
    bandwidths: np.ndarray
    dims: np.ndarray
    n: int
    seed: int
    settings: dict[str, Any]
    warnings: tuple[str, ...]
    def __init__(self, statistic: float, pvalue: float, pvalues: np.ndarray, statistics: np.ndarray,
                 bandwidths: np.ndarray, dims: np.ndarray, n: int, seed: int = 1,
                 settings: dict[str, Any] = ..., warnings: tuple[str, ...] = ()) -> None: ...
    def __iter__(self) -> Iterator[float]: ...
    def __len__(self) -> int: ...
    def __getitem__(self, i: int) -> float: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_frame(self) -> Any: ...

class TestResults:
    """The result of test() on a 2-D x: one entry per series; unpacks as (statistic, pvalue)."""
    statistic: np.ndarray
    pvalue: np.ndarray
    pvalues: np.ndarray
    statistics: np.ndarray
    bandwidths: np.ndarray
    dims: np.ndarray
    n: np.ndarray
    seed: int
    settings: dict[str, Any]
    warnings: tuple[str, ...]
    names: tuple[Any, ...]
    results: tuple[TestResult, ...]
    def __iter__(self) -> Iterator[np.ndarray]: ...
    def __len__(self) -> int: ...
    def __getitem__(self, i: int) -> np.ndarray: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_frame(self) -> Any: ...

def test(x: npt.ArrayLike | Sequence[SupportsFloat] | Any, dim: SupportsIndex | None = None, lag: SupportsIndex = 1,
         kernel: str = "gauss", transform: str | SupportsIndex | None = "n", reps: SupportsIndex = 100,
         nbandwidths: SupportsIndex = 5, hmin: SupportsFloat = 0.5, hmax: SupportsFloat = 2.0,
         seed: SupportsIndex = 1, threads: SupportsIndex | None = None,
         engine: str = "fast", dims: SupportsIndex | Sequence[SupportsIndex] | None = None,
         axis: SupportsIndex = 0) -> TestResult | TestResults:
    """Test a series, or each series of a 2-D x, for serial independence; see the docstring of orvith.test."""
    ...

class PowerTable(list[dict[str, Any]]):
    """The rows of power(): one dict per process, length, level and bandwidth."""
    columns: ClassVar[tuple[str, ...]]
    warnings: tuple[str, ...]
    def to_frame(self) -> Any:
        """The rows as a pandas DataFrame (needs pandas)."""
        ...

def power(dim: SupportsIndex | None = None, lag: SupportsIndex = 1, kernel: str = "gauss",
          transform: str | SupportsIndex | None = "n", reps: SupportsIndex = 100, nsim: SupportsIndex = 1000,
          nbandwidths: SupportsIndex = 5, hmin: SupportsFloat = 0.5, hmax: SupportsFloat = 2.0,
          seed: SupportsIndex = 1, threads: SupportsIndex | None = None, engine: str = "fast",
          models: SupportsIndex | Sequence[SupportsIndex] | None = None,
          lengths: SupportsIndex | Sequence[SupportsIndex] | None = None,
          alpha: SupportsFloat | Sequence[SupportsFloat] = 0.05,
          dims: SupportsIndex | Sequence[SupportsIndex] | None = None) -> PowerTable:
    """Run the power study over the built-in processes; see the docstring of orvith.power."""
    ...
