# Type hints of the package orvith.
from typing import Any, ClassVar, Sequence, SupportsFloat, SupportsIndex

import numpy as np
import numpy.typing as npt

__version__: str

class TestResult:
    """The result of test(): statistic and p-value per (dimension, bandwidth), overall p-value."""
    statistic: np.ndarray
    pvalue: float
    pvalues: np.ndarray
    bandwidths: np.ndarray
    n: int
    dims: np.ndarray
    warnings: tuple[str, ...]
    def __init__(self, statistic: np.ndarray, pvalue: float, pvalues: np.ndarray, bandwidths: np.ndarray,
                 n: int, dims: np.ndarray, warnings: tuple[str, ...] = ()) -> None: ...

def test(x: npt.ArrayLike | Sequence[SupportsFloat], dim: SupportsIndex | None = None, lag: SupportsIndex = 1,
         kernel: str = "gauss", transform: str | SupportsIndex | None = "n", reps: SupportsIndex = 100,
         nbandwidths: SupportsIndex = 5, hmin: SupportsFloat = 0.5, hmax: SupportsFloat = 2.0,
         seed: SupportsIndex = 1, threads: SupportsIndex | None = None,
         engine: str = "fast", dims: SupportsIndex | Sequence[SupportsIndex] | None = None) -> TestResult:
    """Test one series for serial independence; see the docstring of orvith.test."""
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
