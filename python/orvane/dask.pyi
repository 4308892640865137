from typing import Any, Iterable, Optional, Union

import numpy.typing as npt

from ._result import Result

__all__ = ["mie"]
DEFAULT_BLOCK_SPHERES: int

def mie(
    m: Any,
    x: Any = ...,
    k: Any = ...,
    angles: Optional[npt.ArrayLike] = ...,
    normalization: str = ...,
    cosines: bool = ...,
    moments: int = ...,
    quantities: Union[str, Iterable[str], None] = ...,
    chunks: Any = ...,
    threads: Optional[int] = ...,
    *,
    radius: Any = ...,
    wavelength: Any = ...,
    medium: Any = ...,
) -> Result: ...
