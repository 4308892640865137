from typing import Any, Iterable, Literal, Optional, TextIO, Union

import numpy as np
import numpy.typing as npt

from . import classic as classic
from ._index_table import IndexTable as IndexTable
from ._result import Result as Result

__version__: str
__all__ = ["mie", "mie_layered", "MAX_LAYERS", "IndexTable", "mie_distribution", "IntegrationWarning", "even_angle_grid", "verify", "classic", "Result", "QUANTITIES",
           "NORMALIZATIONS", "NORMALIZATION_INTEGRALS", "MAX_MOMENTS", "SIZE_PARAMETER_RANGE",
           "INDEX_RANGE", "__version__"]

QUANTITIES: tuple[str, ...]
NORMALIZATIONS: tuple[str, ...]
NORMALIZATION_INTEGRALS: dict[str, str]
MAX_MOMENTS: int
MAX_LAYERS: int
SIZE_PARAMETER_RANGE: tuple[float, float]
INDEX_RANGE: tuple[float, float]
SCALARS: tuple[str, ...]
ANGULAR: tuple[str, ...]

_Reals = npt.ArrayLike
_Index = npt.ArrayLike  # real m (with k) or complex n - ik
_Normalization = Literal["one", "albedo", "4pi", "qsca", "qext", "bohren-huffman", "wiscombe",
                         "bohren", "pi-x2-qext"]

def default_quantities(angles: Optional[_Reals] = ..., moments: int = ...) -> tuple[str, ...]: ...
def prepare(
    m: _Index,
    x: Optional[_Reals] = ...,
    k: _Reals = ...,
    angles: Optional[_Reals] = ...,
    radius: Optional[_Reals] = ...,
    wavelength: Optional[_Reals] = ...,
    medium: Optional[_Reals] = ...,
) -> tuple[tuple[int, ...], np.ndarray, np.ndarray, np.ndarray, Optional[np.ndarray],
           Optional[np.ndarray]]: ...
def mie(
    m: _Index,
    x: Optional[_Reals] = ...,
    k: _Reals = ...,
    angles: Optional[_Reals] = ...,
    normalization: Union[_Normalization, str] = ...,
    cosines: bool = ...,
    moments: int = ...,
    quantities: Union[str, Iterable[str], None] = ...,
    threads: Optional[int] = ...,
    *,
    radius: Optional[_Reals] = ...,
    wavelength: Optional[_Reals] = ...,
    medium: Optional[_Reals] = ...,
) -> Result: ...
def mie_layered(
    m: _Index,
    x: Optional[_Reals] = ...,
    k: _Reals = ...,
    angles: Optional[_Reals] = ...,
    normalization: Union[_Normalization, str] = ...,
    cosines: bool = ...,
    moments: int = ...,
    quantities: Union[str, Iterable[str], None] = ...,
    threads: Optional[int] = ...,
    *,
    radius: Optional[_Reals] = ...,
    wavelength: Optional[_Reals] = ...,
    medium: Optional[_Reals] = ...,
    layers_first: bool = ...,
) -> Result: ...
class IntegrationWarning(UserWarning): ...

def mie_distribution(
    distribution: str,
    wavelength: _Reals,
    m: _Index,
    k: _Reals = ...,
    medium: _Reals = ...,
    angles: Optional[_Reals] = ...,
    normalization: Union[_Normalization, str] = ...,
    cosines: bool = ...,
    moments: int = ...,
    tolerance: float = ...,
    max_sizes: Union[int, float] = ...,
    radii: Optional[_Reals] = ...,
    weights: Optional[_Reals] = ...,
    threads: Optional[int] = ...,
    layers: Optional[Iterable[tuple[Union[float, complex], float]]] = ...,
    **parameters: _Reals,
) -> Result: ...
def even_angle_grid(count: int) -> npt.NDArray[np.float64]: ...
def verify(file: Optional[TextIO] = ...) -> bool: ...
def __getattr__(name: str) -> Any: ...
