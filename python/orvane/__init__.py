"""Mie scattering by homogeneous spheres, on numpy arrays and on Dask clusters.

    >>> import orvane
    >>> r = orvane.mie(1.33, 10.0)          # a water droplet of size parameter 10
    >>> round(float(r.g), 3)
    0.712

Functions and modules:
    mie(m, x, k=0, angles=None, ...)  every quantity of many spheres, in double precision, on
                                      every core (the extended-results library)
    mie_distribution(distribution, wavelength, m, ...)
                                      the mean scattering of a size distribution of spheres
    even_angle_grid(count)            count angles evenly spaced from 0 to 180 degrees
    verify(file=None)                 checks this copy of the library against the values it
                                      ships, on every instruction-set path of this processor
    classic                           the desktop program's single-precision engine, angle grid
                                      and normalisation: the very digits of its tables
    dask                              the same as mie, returning dask arrays that a
                                      dask.distributed cluster computes (import orvane.dask)

The refractive index is m - ik relative to the medium (k >= 0 absorbs), the size parameter
x = 2 pi r n_medium / wavelength.
"""

import numpy as _np

from . import _core
from . import classic
from ._inputs import flat as _flat
from ._inputs import real_array as _doubles
from ._result import Result

__all__ = ["mie", "mie_distribution", "even_angle_grid", "verify", "classic", "Result", "QUANTITIES", "NORMALIZATIONS"]

#: The quantities mie can return, in the order a result lists them.
QUANTITIES = tuple(name for name, _ in _core.mie_quantities())
#: The names of the phase-function normalisations.
NORMALIZATIONS = tuple(_core.mie_normalizations())

SCALARS = tuple(name for name, kind in _core.mie_quantities() if kind == "scalar")
ANGULAR = tuple(name for name, kind in _core.mie_quantities() if kind == "angular")


def default_quantities(angles=None, moments=0):
    """The quantities mie returns unless asked for others: the scalars, the per-angle
    quantities when there are angles, the moments when there are any.

    >>> default_quantities()[:3]
    ('qext', 'qsca', 'qabs')
    """
    names = SCALARS
    if angles is not None:
        names += ANGULAR
    if moments:
        names += ("moments",)
    return names


def prepare(m, x, k=0.0, angles=None):
    """Broadcasts m, x, k and the leading axes of angles: (shape, m, x, k, angles).

    m, x, k come back as arrays of the broadcast shape, angles (when given) as an array whose
    last axis is the angle list: one list for every sphere, or the list of each sphere.
    """
    m, x, k = _doubles(m, "m"), _doubles(x, "x"), _doubles(k, "k")
    shapes = [m.shape, x.shape, k.shape]
    if angles is not None:
        angles = _doubles(angles, "angles")
        if angles.ndim > 1:
            shapes.append(angles.shape[:-1])
    shape = _np.broadcast_shapes(*shapes)
    m, x, k = (_np.broadcast_to(v, shape) for v in (m, x, k))
    if angles is not None and angles.ndim > 1:
        angles = _np.broadcast_to(angles, shape + angles.shape[-1:])
    return shape, m, x, k, angles


def mie(m, x, k=0.0, angles=None, normalization="one", cosines=False, moments=0,
        quantities=None, threads=None):
    """Mie scattering by homogeneous spheres, in double precision.

    Arguments (m, x, k and angles broadcast against each other as numpy arrays do):
        m              real part of the refractive index m - ik, > 0 (below 1 too)
        x              size parameter 2 pi r / wavelength, > 0 (up to 1e6)
        k              absorption, the imaginary part of m - ik, >= 0
        angles         scattering angles in degrees (0 to 180), or their cosines with
                       cosines=True; one list for every sphere, or one per sphere along the last
                       axis; a single number gives per-angle values without an angle axis;
                       None (the default) for no angular quantities
        normalization  what the phase function integrates to over the sphere: "one" (as the
                       classic tables), "albedo", "4pi", "qsca", "qext", "bohren-huffman"
                       (|S|^2 unnormalised, pi x^2 qsca) or "wiscombe" (pi x^2 qext)
        moments        how many Legendre moments of the phase function to compute (0: none)
        quantities     the names to return (see QUANTITIES); by default the scalars, the
                       per-angle quantities when there are angles, the moments when asked
        threads        None for every core (large inputs are shared out), or a count

    Returns a Result: attributes (or keys) named as the columns of orvane-batch mie, numpy
    arrays of the broadcast shape, with one more axis for per-angle quantities and moments:
        qext qsca qabs qback qpr   efficiencies: extinction, scattering, absorption (exactly 0
                                   for k = 0), backscatter, radiation pressure
        g albedo terms             asymmetry parameter, single-scattering albedo, series terms
        s1 s2                      the complex amplitude functions (time factor exp(+i w t),
                                   the complex conjugates of Bohren and Huffman's)
        s11 s12 s33 s34 pol        Mueller elements and the degree of linear polarisation
        phase                      S11 in the chosen normalisation
        moments                    chi_l = 1/2 int p P_l dmu of the phase function of integral
                                   1 (chi_0 = 1, chi_1 = g)

    The interpreter lock is released while computing. Bad input raises ValueError naming the
    first bad element by its index in the broadcast shape, and nothing is returned.

    >>> r = orvane.mie([1.33, 1.5], [[1.0], [10.0]], angles=[0, 90, 180])
    >>> r.qext.shape, r.s11.shape
    ((2, 2), (2, 2, 3))
    >>> round(float(orvane.mie(1.33, 10.0).g), 4)    # a water droplet scatters forward
    0.7125
    """
    shape, m, x, k, angles = prepare(m, x, k, angles)
    scalar_angle = angles is not None and angles.ndim == 0
    if scalar_angle:
        angles = angles.reshape(1)
    if quantities is None:
        quantities = default_quantities(angles, moments)
    elif isinstance(quantities, str):
        quantities = (quantities,)
    values = _core.mie_spheres(
        _flat(m),
        _flat(k),
        _flat(x),
        list(shape),
        None if angles is None else _np.ascontiguousarray(angles),
        "cosine" if cosines else "degrees",
        normalization,
        int(moments),
        [str(q) for q in quantities],
        threads,
    )
    if scalar_angle:
        values = {n: (v[..., 0] if n in ANGULAR else v) for n, v in values.items()}
    # As numpy's functions do, one sphere gives numpy scalars rather than 0-d arrays.
    return Result({n: v[()] for n, v in values.items()})


def mie_distribution(distribution, wavelength, m, k=0.0, medium=1.0, angles=None,
                     normalization="one", cosines=False, moments=0, tolerance=1e-6,
                     max_sizes=100000, radii=None, weights=None, **parameters):
    """The mean scattering per particle of spheres whose radii follow a size distribution.

    Arguments:
        distribution   the family, with its parameters as keywords (radii in the unit of the
                       wavelength):
                         "lognormal"         rg, sigma (of the number distribution)
                         "lognormal-volume"  rg, sigma (of the volume distribution)
                         "gamma"             reff, veff  or  alpha, b
                         "modified-gamma"    reff, veff, gamma  or  alpha, b, gamma
                         "power-law"         r1, r2, alpha (n(r) ~ r^-alpha from r1 to r2)
                         "table"             radii, weights (the density at those radii,
                                             linear between them)
        wavelength     in vacuum
        m, k           the refractive index m - ik of the spheres; medium that of the
                       medium around them (real)
        angles, cosines, normalization, moments   as for mie, for the mean phase function
        tolerance      the relative error sought on cext, csca and g
        max_sizes      the most single-sphere computations to spend

    Returns a Result of numbers (and numpy arrays for the per-angle quantities and moments):
        cext csca cabs cback cpr   mean cross-sections per particle (square of the radius unit)
        area                       mean geometric cross-section pi <r^2>
        qext qsca qabs qback qpr   bulk efficiencies: the cross-sections over area
        g albedo                   asymmetry parameter, single-scattering albedo
        reff veff rmin rmax        effective radius and variance of the range integrated
        sizes evaluations          sizes averaged, and every sphere computed
        error converged            the estimated relative error, and whether it met tolerance
        cosines s11 s12 s33 s34 pol phase   per angle (with angles): the mean Mueller elements
                                   (k^2 times the mean differential cross-sections), -s12/s11,
                                   the phase function in the chosen normalisation
        moments                    Legendre moments of the mean phase function

    Refused parameters raise ValueError with the reason.

    >>> r = orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.5, sigma=1.5)
    >>> r.converged, round(r.qext, 3), round(r.g, 3)
    (True, 2.964, 0.801)
    """
    if (radii is None) != (weights is None):
        raise ValueError("a table needs both radii and weights")
    if distribution != "table" and radii is not None:
        raise ValueError("radii and weights are for the table distribution")
    if distribution == "table" and radii is None:
        raise ValueError("the table distribution needs radii and weights")
    values = _core.mie_distribution(
        str(distribution),
        [(str(n), float(v)) for n, v in parameters.items()],
        [] if radii is None else _doubles(radii, "radii").ravel().tolist(),
        [] if weights is None else _doubles(weights, "weights").ravel().tolist(),
        float(wavelength), float(m), float(k), float(medium),
        [] if angles is None else _doubles(angles, "angles").ravel().tolist(),
        bool(cosines), str(normalization), int(moments), float(tolerance), int(max_sizes),
    )
    return Result(values)


def even_angle_grid(count):
    """count angles in degrees evenly spaced from 0 to 180, both included, built so that the
    upper half mirrors the lower half exactly (which halves the cost of the angular sums).

    >>> orvane.even_angle_grid(5)
    array([  0.,  45.,  90., 135., 180.])
    """
    return _np.asarray(_core.even_angle_grid(int(count)), dtype=_np.float64)


def verify(file=None):
    """Checks this copy of the double-precision library on this machine, as
    ``orvane-batch verify`` does: every value of the two tables compiled into it (values
    transcribed from published tables, and spheres computed in arbitrary precision by the
    project's scripts/mie_reference.py) is computed again on every instruction-set path this
    processor has and compared within the error allowed for it.

    Writes the report to file (sys.stdout when None): per table and quantity the values
    checked, the worst error, the error allowed there and where it was; then one line, "All
    held: ..." or "NOT all held: ..." and what did not. Returns True when every check held.
    Takes well under a second; needs nothing beyond the module.

    >>> import io
    >>> orvane.verify(io.StringIO())
    True
    """
    held, text = _core.verify()
    if file is None:
        import sys

        file = sys.stdout
    file.write(text)
    return held


def __getattr__(name):
    """orvane.dask, imported on first use (dask is large and only some scripts need it)."""
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'orvane' has no attribute {name!r}")
