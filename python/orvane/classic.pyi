from typing import Any, Optional

import numpy as np
import numpy.typing as npt

from ._result import Result

__all__ = ["mie", "mieg8p", "angle_grid", "normalise_phase_function"]

def mie(
    m: npt.ArrayLike,
    x: npt.ArrayLike,
    k: npt.ArrayLike = ...,
    angle_count: int = ...,
    threads: Optional[int] = ...,
) -> Result: ...
def mieg8p(m: float, k: float, x: float, angle_cosine: npt.ArrayLike = ...) -> dict[str, Any]: ...
def angle_grid(count: int) -> tuple[float, npt.NDArray[np.float32], npt.NDArray[np.float32]]: ...
def normalise_phase_function(
    phase: npt.ArrayLike, qsca: float, x: float
) -> npt.NDArray[np.float32]: ...
