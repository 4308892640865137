"""Mie scattering by homogeneous spheres.

Functions:
    classic                 the program's single-precision engine (orvane.classic)
"""

from . import classic
from ._result import Result
