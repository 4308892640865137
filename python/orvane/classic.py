"""The program's own single-precision engine, as its Run command uses it.

Every value is a 32-bit float computed exactly as the desktop program computes the numbers of
its tables: ``mieg8p`` (the Mie series, or the dipole formulas for x <= 0.01), the evenly spaced
angle grid, and the normalisation of the phase function to integral 1 over solid angle. Use
:func:`orvane.mie` for double precision, any angles and every other quantity.

Example, the first line of a table of the program (m = 1.42, k = 0.002, x = 10, 37 angles):

>>> import orvane.classic as classic
>>> r = classic.mie(1.42, 10.0, k=0.002, angle_count=37)
>>> float(r.qext), float(r.phase[0])
(1.997605800628662, 4.325036525726318)
"""

import numpy as _np

from . import _core
from ._inputs import flat, index_parts, real_array, too_large
from ._result import Result

__all__ = ["mie", "mieg8p", "angle_grid", "normalise_phase_function"]


def _given(value, name):
    """value as an array of its own type of reals, not yet rounded to single precision."""
    given = real_array(value, name, None)
    if given.dtype.kind not in "fiub":
        given = real_array(given, name)
    return given


def _narrow(given, name, shape=None):
    """given rounded to single precision; ValueError naming the first element (of shape, the
    shape given is broadcast to) that is finite but beyond the largest single."""
    with _np.errstate(over="ignore"):
        singles = real_array(given, name, _np.float32)
    if given.dtype.kind == "f" and given.dtype.itemsize > 4:
        beyond = _np.isinf(singles) & _np.isfinite(given)
        if beyond.any():
            shape = given.shape if shape is None else shape
            first = int(_np.argmax(_np.broadcast_to(beyond, shape).ravel()))
            index = ", ".join(str(int(i)) for i in _np.unravel_index(first, shape))
            value = float(_np.broadcast_to(given, shape).flat[first])
            raise ValueError(f"element [{index}]: {name} = {value!r} is beyond single "
                             f"precision (at most {float(_np.finfo(_np.float32).max)!r})")
    return singles


def _singles(value, name):
    return _narrow(_given(value, name), name)


def _single(value, name):
    value = _singles(value, name)
    if value.ndim != 0:
        raise ValueError(f"{name} must be one number")
    return float(value)


def mie(m, x, k=0.0, angle_count=0, threads=None):
    """Efficiencies and phase functions of spheres, as the program's Run command computes them.

    m, x and k (the refractive index m - ik and the size parameter) broadcast against each other
    as numpy arrays do and are rounded to single precision, as the program stores them. m may
    be complex in the same convention, n - ik with k >= 0 (1.42 - 0.002j), as in orvane.mie.
    angle_count (0 to 181) chooses the program's grid of evenly spaced angles from 0 to 180
    degrees (37 gives 5 degree steps; 0 computes no phase function). threads: None for every
    core, or a count.

    Returns a Result of float32 arrays of the broadcast shape: qext, qsca, qabs, qback, and
    phase (one more axis, the angles) normalised to integral 1 over solid angle; angles, the
    grid in degrees; error, the engine's indicator (0, or 1 where the engine failed: that
    sphere's values are NaN, as the program reports "Unknown fatal error in mieg8p" for it).

    Raises ValueError naming the first element whose m, k or x the program's dialogs would
    refuse (m <= 0, k < 0, x <= 0, NaN or infinite), or that is beyond single precision.

    >>> r = mie([1.33, 1.5], 5.0, k=0.01, angle_count=37)
    >>> r.qext.shape, r.phase.shape, r.angles[1]
    ((2,), (2, 37), 5.0)
    """
    if _np.iscomplexobj(m):
        m, k = index_parts(m, k)
    given = [_given(m, "m"), _given(k, "k"), _given(x, "x")]
    try:
        shape = _np.broadcast_shapes(*(a.shape for a in given))
    except ValueError:
        shape = None  # broadcast_arrays below says why
    m, k, x = _np.broadcast_arrays(*(_narrow(a, n, shape) for a, n in zip(given, "mkx")))
    shape = m.shape
    try:
        values = _core.classic_spheres(
            flat(m),
            flat(k),
            flat(x),
            list(shape),
            int(angle_count),
            threads,
        )
    except MemoryError:
        # Four singles, the indicator and the phase function per sphere.
        raise too_large(shape, f"qext, qsca, qabs, qback, error, phase at {angle_count} angles",
                        4 * 4 + 2 + 4 * int(angle_count)) from None
    return Result({n: v[()] for n, v in values.items()})


def mieg8p(m, k, x, angle_cosine=()):
    """One call of the program's engine, with its arguments in the engine's order.

    m, k, x are rounded to single precision. angle_cosine holds up to 181 cosines of
    scattering angles (as angle_grid makes them). Returns a dict: qext, qsca, qback, qabs
    (floats), phase (float32, the unnormalised intensities (|S1|^2 + |S2|^2) / 2 at the given
    cosines) and error (0, or 1 when the engine failed; the other values are then 0).
    Raises ValueError for m <= 0, k < 0, x <= 0, NaN or infinite values.

    >>> step, degrees, cosines = angle_grid(37)
    >>> r = mieg8p(1.42, 0.002, 10.0, cosines)
    >>> p = normalise_phase_function(r["phase"], r["qsca"], 10.0)
    """
    return _core.classic_mieg8p(_single(m, "m"), _single(k, "k"), _single(x, "x"),
                                _singles(angle_cosine, "angle_cosine").ravel())


def angle_grid(count):
    """The program's angle grid: (step, degrees, cosines) for count angles (0 to 181).

    The angles run from 0 to 180 degrees in equal steps, both included; the cosines are
    computed in single precision from the single-precision degrees, as the program does (so the
    cosine at 90 degrees is about 1e-8, not 0). One angle is the single angle 0 degrees.

    >>> step, degrees, cosines = angle_grid(37)
    >>> step, degrees[-1], cosines[-1]
    (5.0, 180.0, -1.0)
    """
    return _core.classic_angle_grid(int(count))


def normalise_phase_function(phase, qsca, x):
    """The program's normalisation: phase / (pi qsca x^2) in single precision, a new array.

    qsca must be the scattering efficiency of the sphere and x its size parameter; the result
    integrates to 1 over solid angle.

    >>> r = mieg8p(1.33, 0.0, 3.0, angle_grid(181)[2])
    >>> p = normalise_phase_function(r["phase"], r["qsca"], 3.0)
    """
    return _core.classic_normalise_phase_function(
        _singles(phase, "phase").ravel(), _single(qsca, "qsca"), _single(x, "x"))
