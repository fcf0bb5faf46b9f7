# Type hints of the package orvith.
from typing import Any, Sequence, SupportsFloat, SupportsIndex

import numpy as np
import numpy.typing as npt

__version__: str

class TestResult:
    """The result of test(): statistic and p-value per bandwidth, overall p-value."""
    statistic: np.ndarray
    pvalue: float
    pvalues: np.ndarray
    bandwidths: np.ndarray
    n: int
    def __init__(self, statistic: np.ndarray, pvalue: float, pvalues: np.ndarray, bandwidths: np.ndarray,
                 n: int) -> None: ...

def test(x: npt.ArrayLike | Sequence[SupportsFloat], dim: SupportsIndex = 3, lag: SupportsIndex = 1,
         kernel: str = "gauss", transform: str | SupportsIndex | None = "n", reps: SupportsIndex = 100,
         bandwidths: SupportsIndex = 5, hmin: SupportsFloat = 0.5, hmax: SupportsFloat = 2.0,
         seed: SupportsIndex = 1, threads: SupportsIndex | None = None,
         engine: str = "fast") -> TestResult:
    """Test one series for serial independence; see the docstring of orvith.test."""
    ...
