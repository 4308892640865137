"""Mie scattering by homogeneous spheres, on numpy arrays and on Dask clusters.

    >>> import orvane
    >>> r = orvane.mie(1.33, 10.0)          # a water droplet of size parameter 10
    >>> round(float(r.g), 3)
    0.712
    >>> qext, g = orvane.mie(1.33 - 1e-4j, radius=0.5, wavelength=0.55, quantities=["qext", "g"])

Functions and modules:
    mie(m, x, k=0, angles=None, ...)  every quantity of many spheres, in double precision, on
                                      every core (the extended-results library)
    mie_layered(m, x, k=0, ...)       the same for spheres of concentric layers (a core in a
                                      shell, ...), the layers along the last axis
    IndexTable(file)                  a refractive index against the wavelength from a table, for
                                      wavelength scans: table(wavelengths) is the index m - ik
    mie_distribution(distribution, wavelength, m, ...)
                                      the mean scattering of a size distribution of spheres
    even_angle_grid(count)            count angles evenly spaced from 0 to 180 degrees
    verify(file=None)                 checks this copy of the library against the values it
                                      ships, on every instruction-set path of this processor
    classic                           the desktop program's single-precision engine, angle grid
                                      and normalisation: the very digits of its tables
    dask                              the same as mie, returning dask arrays that a
                                      dask.distributed cluster computes (import orvane.dask)
    Result                            what they return: values by name, unpacked in the order
                                      asked; it pickles, copies and compares

Conventions, the same in every function: the refractive index is m - ik (k >= 0 absorbs),
given as m and k or as a complex number in the same convention (1.5 - 0.01j; a positive
imaginary part is refused), relative to the medium in mie (mie_distribution takes the spheres'
own index and the medium's beside it); the size parameter is
x = 2 pi r n_medium / wavelength, the wavelength in vacuum, from 1e-8 to 1e6, and |m - ik| from
1e-3 to 1e6. With angles, mie returns every per-angle quantity unless quantities says which:
ask only for those you need. The guide docs/python.md of the source tree gives six examples.
"""

import warnings as _warnings

import numpy as _np

from . import _core
from . import classic
from ._inputs import boolean as _boolean
from ._inputs import broadcast_shape as _broadcast_shape
from ._inputs import flat as _flat
from ._inputs import index_parts as _index_parts
from ._inputs import real_array as _doubles
from ._inputs import too_large as _too_large
from ._inputs import whole_number as _whole
from ._index_table import IndexTable
from ._layered import MAX_LAYERS, mie_layered
from ._result import Result
from ._version import __version__

__all__ = ["mie", "mie_layered", "MAX_LAYERS", "IndexTable", "mie_distribution", "IntegrationWarning", "even_angle_grid", "verify", "classic", "Result", "QUANTITIES",
           "NORMALIZATIONS", "NORMALIZATION_INTEGRALS", "MAX_MOMENTS", "SIZE_PARAMETER_RANGE",
           "INDEX_RANGE", "__version__"]

#: The quantities mie can return, in the order a result lists them.
QUANTITIES = tuple(name for name, _ in _core.mie_quantities())
#: The names of the phase-function normalisations.
NORMALIZATIONS = tuple(name for name, _ in _core.mie_normalizations())
#: What the phase function of each normalisation integrates to over the sphere (4 pi sr).
NORMALIZATION_INTEGRALS = dict(_core.mie_normalizations())

#: The most Legendre moments a call computes.
MAX_MOMENTS = _core.max_moment_count
#: The size parameters x accepted, and the values of |m - ik|.
SIZE_PARAMETER_RANGE = (_core.min_size_parameter, _core.max_size_parameter)
INDEX_RANGE = (_core.min_refractive_index, _core.max_refractive_index)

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


# What a masked sphere is computed as (quickly, and never refused) before it is masked in the
# result.
_STAND_IN = {"m": 1.5, "k": 0.0, "x": 1.0, "radius": 1.0, "wavelength": 1.0, "medium": 1.0}


def _masked_parts(values):
    """Each value with its masked elements replaced by the stand-in, and the masks of those
    that are masked arrays."""
    plain, masks = [], []
    for name, value in values:
        if _np.ma.isMaskedArray(value):
            masks.append((name, _np.ma.getmaskarray(value)))
            value = value.filled(_np.array(_STAND_IN[name], dtype=value.dtype))
        plain.append(value)
    return plain, masks


def _refuse_nonpositive(shape, named):
    """ValueError naming the first element at which one of the named arrays (broadcast to
    shape) is not a finite number above 0."""
    for name, value in named:
        bad = ~(_np.isfinite(value) & (value > 0))
        if bad.any():
            flat = int(_np.argmax(_np.broadcast_to(bad, shape).ravel()))
            index = _np.unravel_index(flat, shape) if shape else ()
            given = ", ".join(f"{n} = {float(_np.broadcast_to(v, shape)[index])!r}"
                              for n, v in named)
            text = "the medium's refractive index" if name == "medium" else f"the {name}"
            raise ValueError(f"element [{', '.join(str(int(i)) for i in index)}] ({given}): "
                             f"{text} must be a finite number above 0")


def prepare(m, x=None, k=0.0, angles=None, radius=None, wavelength=None, medium=None):
    """Checks and broadcasts the spheres' arguments: (shape, m, x, k, angles, mask).

    m may be complex (n - ik); x is given, or formed from radius, wavelength and medium as
    x = 2 pi radius medium / wavelength. m, x, k come back as real arrays of the broadcast
    shape, angles (when given) as an array whose last axis is the angle list: one list for
    every sphere, or the list of each sphere. mask is None, or where the masked arrays among
    the arguments were masked (those spheres then hold a stand-in, to be masked in the result).
    """
    sizes = {"x": x} if x is not None else {"radius": radius, "wavelength": wavelength,
                                            "medium": 1.0 if medium is None else medium}
    if x is not None and (radius is not None or wavelength is not None or medium is not None):
        raise ValueError("give either x, or radius and wavelength (and medium), not both: "
                         "x = 2 pi radius medium / wavelength")
    if x is None and (radius is None or wavelength is None):
        raise ValueError("give x (the size parameter 2 pi r n_medium / wavelength), or radius "
                         "and wavelength in one unit (and the medium's index)")
    named = [("m", m), ("k", k)] + list(sizes.items())
    plain, masks = _masked_parts(named)
    if _np.ma.isMaskedArray(angles):
        if _np.ma.getmaskarray(angles).any():
            raise ValueError("angles cannot be masked: give the angles wanted")
        angles = _np.ma.getdata(angles)
    m, k = _index_parts(plain[0], plain[1])
    sizes = {name: _doubles(value, name) for name, value in zip(sizes, plain[2:])}
    shapes = [("m", m.shape)] + [(n, v.shape) for n, v in sizes.items()] + [("k", k.shape)]
    if angles is not None:
        angles = _doubles(angles, "angles")
        if angles.ndim > 1:
            shapes.append(("the angle lists", angles.shape[:-1]))
    shapes += [(f"the mask of {n}", mask.shape) for n, mask in masks]
    shape = _broadcast_shape(shapes)
    if x is None:
        _refuse_nonpositive(shape, list(sizes.items()))
        # The order of the operations is the one of orvane-batch mie: the same bits.
        x = 2.0 * _np.pi * sizes["radius"] * sizes["medium"] / sizes["wavelength"]
    else:
        x = sizes["x"]
    m, x, k = (_np.broadcast_to(v, shape) for v in (m, x, k))
    if angles is not None and angles.ndim > 1:
        angles = _np.broadcast_to(angles, shape + angles.shape[-1:])
    mask = None
    if masks:
        mask = _np.zeros(shape, dtype=bool)
        for _, own in masks:
            mask |= own
        if mask.any():
            # A masked sphere is computed as a quick stand-in and masked in the result.
            m, x, k = (_np.where(mask, _STAND_IN[n], v) for n, v in (("m", m), ("x", x),
                                                                     ("k", k)))
    return shape, m, x, k, angles, mask


def _quantity_names(quantities, angles, moments):
    if quantities is None:
        return default_quantities(angles, moments)
    if isinstance(quantities, str):
        return (quantities,)
    try:
        names = tuple(quantities)
    except TypeError:
        raise ValueError(f"quantities must be a name or a list of names (see QUANTITIES), "
                         f"not {quantities!r}") from None
    for name in names:
        if not isinstance(name, str):
            raise ValueError(f"quantities must be names (see QUANTITIES), not {name!r}")
    return names


def _bytes_per_sphere(names, angle_count, moments):
    size = 0
    for name in names:
        if name in ANGULAR:
            size += (16 if name in ("s1", "s2") else 8) * max(angle_count, 1)
        elif name == "moments":
            size += 8 * moments
        else:
            size += 8
    return size


def mie(m, x=None, k=0.0, angles=None, normalization="one", cosines=False, moments=0,
        quantities=None, threads=None, *, radius=None, wavelength=None, medium=None):
    """Mie scattering by homogeneous spheres, in double precision.

    With angles, every per-angle quantity is returned by default: 8 arrays of spheres x angles
    (1e5 spheres at 181 angles: 1.45 GB and ten times the time of the phase function alone).
    Ask for what you need: quantities=["qext", "g", "phase"].

    Arguments (m, x, k, radius, wavelength, medium and the leading axes of angles broadcast
    against each other as numpy arrays do; each may be a masked array, whose masked spheres
    are masked in the result):
        m              the refractive index relative to the medium, real (with k) or complex:
                       m - ik with m > 0 (below 1 too) and k >= 0 absorbing, so 1.5 - 0.01j
                       is m = 1.5, k = 0.01; a positive imaginary part (the convention n + ik)
                       is refused; |m - ik| from 1e-3 to 1e6
        x              size parameter x = 2 pi r n_medium / wavelength (the wavelength in
                       vacuum), from 1e-8 to 1e6
        radius, wavelength, medium
                       in place of x (keywords): the radius and the wavelength in vacuum in
                       one unit, and the medium's real refractive index (default 1), giving
                       x = 2 pi radius medium / wavelength as orvane-batch mie does; m stays
                       relative to the medium
        k              the absorption, the imaginary part of m - ik, >= 0 (0 for a complex m)
        angles         scattering angles in degrees (0 to 180), or their cosines with
                       cosines=True; one list for every sphere, or one per sphere along the last
                       axis; a single number gives per-angle values without an angle axis;
                       None (the default) for no angular quantities
        normalization  what the phase function integrates to over the sphere (4 pi sr); the
                       names of the other common Python Mie code mean the same here:
                         "one"             1 (as the classic tables; the default)
                         "albedo"          qsca / qext (the single-scattering albedo)
                         "4pi"             4 pi
                         "qsca"            qsca
                         "qext"            qext
                         "bohren-huffman"  pi x^2 qsca (S11 itself, unnormalised)
                         "wiscombe"        pi x^2 qsca (S1 and S2 unnormalised)
                         "bohren"          4 pi x^2 qsca
                         "pi-x2-qext"      pi x^2 qext
        moments        how many Legendre moments of the phase function to compute (0: none)
        quantities     the names to return, in the order wanted (see QUANTITIES); by default
                       the scalars, the per-angle quantities when there are angles, the
                       moments when asked
        threads        None for every core (large inputs are shared out), or a count

    Returns a Result: attributes (or keys) named as the columns of orvane-batch mie, numpy
    arrays of the broadcast shape, with one more axis for per-angle quantities and moments;
    unpacking it gives the values in the order of quantities:
        qext qsca qabs qback qpr   efficiencies: extinction, scattering, absorption (exactly 0
                                   for k = 0), backscatter, radiation pressure
        g albedo terms             asymmetry parameter, single-scattering albedo, series terms
        s1 s2                      the complex amplitude functions (time factor exp(+i w t),
                                   the complex conjugates of Bohren and Huffman's)
        s11 s12 s33 s34 pol        Mueller elements and the degree of linear polarisation
                                   -s12/s11; s11 s12 s33 are Bohren and Huffman's, s34 is the
                                   negative of theirs (from the conjugate amplitudes)
        phase                      S11 in the chosen normalisation
        moments                    chi_l = 1/2 int p P_l dmu over [-1, 1] of the phase
                                   function normalised to 1/2 int p dmu = 1 (chi_0 = 1,
                                   chi_1 = g)

    Accuracy: qext qsca qabs g to 1e-12 relative, qback and every per-angle value to 1e-10
    relative, or within ten times what one unit in the last place of m, k, x or the angle's
    cosine moves them, whichever is larger; moments[1] is g itself, the other moments hold
    to about 1e-15 absolute (a moment far below that, as the higher ones of a small sphere
    are, is round-off). Within 1e-10 of m = 1 the contrast m - 1 + ik keeps its own digits:
    the bound is that of k and x alone (but near, not at, 180 degrees a large sphere's
    backward amplitude holds to about 2e-17 of the forward one), and the phase function, pol,
    g and the moments hold however far below the smallest double qsca falls. m = 1, k = 0 scatters nothing: exact
    zeros, with the phase function, pol, g and the moments the limits for m -> 1.

    The interpreter lock is released while computing. Bad input raises ValueError naming the
    first bad element by its index in the broadcast shape, and nothing is returned; a result
    too large for the memory raises MemoryError saying how large it is.

    >>> import orvane
    >>> r = orvane.mie([1.33, 1.5], [[1.0], [10.0]], angles=[0, 90, 180])
    >>> r.qext.shape, r.s11.shape
    ((2, 2), (2, 2, 3))
    >>> round(float(orvane.mie(1.33, 10.0).g), 4)    # a water droplet scatters forward
    0.7125
    >>> qext, g = orvane.mie(1.5 - 0.01j, radius=0.5, wavelength=0.55, medium=1.33,
    ...                      quantities=["qext", "g"])
    >>> round(float(qext), 4), round(float(g), 4)
    (1.9342, 0.5499)
    """
    shape, m, x, k, angles, mask = prepare(m, x, k, angles, radius, wavelength, medium)
    scalar_angle = angles is not None and angles.ndim == 0
    if scalar_angle:
        angles = angles.reshape(1)
    moments = _whole(moments, "moments", 0, MAX_MOMENTS)
    cosines = _boolean(cosines, "cosines")
    if not isinstance(normalization, str):
        raise ValueError(f"normalization must be a name ({', '.join(NORMALIZATIONS)}), not "
                         f"{normalization!r}")
    quantities = _quantity_names(quantities, angles, moments)
    try:
        values = _core.mie_spheres(
            _flat(m),
            _flat(k),
            _flat(x),
            list(shape),
            None if angles is None else _np.ascontiguousarray(angles),
            "cosine" if cosines else "degrees",
            normalization,
            moments,
            list(quantities),
            threads,
        )
    except MemoryError:
        angle_count = 0 if angles is None else angles.shape[-1]
        what = ", ".join(quantities) + (f" at {angle_count} angles" if angle_count else "")
        raise _too_large(shape, what, _bytes_per_sphere(quantities, angle_count,
                                                         moments)) from None
    if scalar_angle:
        values = {n: (v[..., 0] if n in ANGULAR else v) for n, v in values.items()}
    if mask is not None:
        values = {n: _np.ma.masked_array(v, _np.broadcast_to(
            mask.reshape(mask.shape + (1,) * (v.ndim - mask.ndim)), v.shape))
            for n, v in values.items()}
    # As numpy's functions do, one sphere gives numpy scalars rather than 0-d arrays.
    return Result({n: v[()] for n, v in values.items()})


class IntegrationWarning(UserWarning):
    """Warned by mie_distribution when an average did not reach its tolerance within its
    budget of sizes: the result holds what was reached, and its error (an estimate that bounds
    the true error) says how far that is.

    >>> import warnings, orvane
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     r = orvane.mie_distribution("lognormal", 0.55, 1.333, rg=5, sigma=1.5, max_sizes=300)
    >>> caught[0].category.__name__, r.converged, bool(r.error > 1e-6)
    ('IntegrationWarning', False, True)
    """


def _inner_layers(layers):
    """The inner layers of mie_distribution's core-shell particles as (m, k, fraction) each."""
    if layers is None:
        return []
    out = []
    for layer in layers:
        try:
            index, fraction = layer
        except (TypeError, ValueError):
            raise ValueError(f"each layer is (index, fraction of the radius), not {layer!r}") \
                from None
        m, k = _index_parts(index, 0.0, "the layer's index")
        if m.ndim or k.ndim:
            raise ValueError("a layer's index and fraction are single numbers")
        out.append((float(m), float(k), float(fraction)))
    return out


def mie_distribution(distribution, wavelength, m, k=0.0, medium=1.0, angles=None,
                     normalization="one", cosines=False, moments=0, tolerance=1e-6,
                     max_sizes=100000, radii=None, weights=None, threads=None, layers=None,
                     **parameters):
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
        m, k           the refractive index m - ik of the spheres (m may be complex, n - ik
                       with k >= 0, as for mie); medium that of the medium around them
                       (real)
        angles, cosines, normalization, moments   as for mie, for the mean phase function
        tolerance      the relative error sought on cext, csca, g and the phase function at
                       every angle
        max_sizes      the most single-sphere computations to spend on each distribution
        threads        None for every core, or how many threads to use
        layers         core-shell (layered) particles: the inner layers from the core outwards,
                       each (index, fraction), its refractive index (not relative, n - ik as m)
                       and its outer radius as a fixed fraction of the particle's radius (so
                       that every layer scales with it), inside an outer layer of index m:
                       layers=[(1.75 - 0.44j, 0.6)] is a core of 0.6 of the radius

    wavelength, m, k, medium and the distribution's own parameters broadcast against each other
    as numpy arrays do: one distribution for every element, all of them on every core. Ctrl-C
    stops the computation within a fraction of a second (KeyboardInterrupt).

    Returns a Result of numbers for scalar parameters, otherwise of arrays of their broadcast
    shape (the per-angle quantities and the moments with one more axis):
        cext csca cabs cback cpr   mean cross-sections per particle (square of the radius unit)
        area                       mean geometric cross-section pi <r^2>
        qext qsca qabs qback qpr   bulk efficiencies: the cross-sections over area
        g albedo                   asymmetry parameter, single-scattering albedo
        reff veff rmin rmax        effective radius and variance of the range integrated
        sizes evaluations          sizes averaged, and every sphere computed
        error converged            the estimated relative error (which bounds the true one), and
                                   whether it met tolerance; a result that did not is warned
                                   of with IntegrationWarning
        cosines s11 s12 s33 s34 pol phase   per angle (with angles): the mean Mueller elements
                                   (k^2 times the mean differential cross-sections), -s12/s11,
                                   the phase function in the chosen normalisation
        phase_error                per angle: the estimated relative error of the phase function
        moments                    Legendre moments of the mean phase function

    Refused parameters raise ValueError with the reason.

    >>> import orvane
    >>> r = orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.5, sigma=1.5)
    >>> r.converged, round(r.qext, 3), round(r.g, 3)
    (True, 2.964, 0.801)
    """
    kinds = _core.distribution_kinds().split(", ") + ["table"]
    if distribution not in kinds:
        raise ValueError(f"unknown distribution {distribution!r}; the distributions are "
                         f"{', '.join(kinds)}")
    if (radii is None) != (weights is None):
        raise ValueError("a table needs both radii and weights")
    if distribution != "table" and radii is not None:
        raise ValueError("radii and weights are for the table distribution")
    if distribution == "table" and radii is None:
        raise ValueError("the table distribution needs radii and weights")
    m, k = _index_parts(m, k)
    names = [str(n) for n in parameters]
    own = [_doubles(v, n) for n, v in zip(names, parameters.values())]
    wavelength, medium = _doubles(wavelength, "wavelength"), _doubles(medium, "medium")
    shape = _broadcast_shape([("wavelength", wavelength.shape), ("m", m.shape), ("k", k.shape),
                              ("medium", medium.shape)] + [(n, a.shape) for n, a in zip(names, own)])

    def flat(a):
        return _np.ascontiguousarray(_np.broadcast_to(a, shape), dtype=_np.float64).ravel()

    count = int(_np.prod(shape, dtype=_np.int64))
    table = (_np.stack([flat(a) for a in own], axis=-1) if own
             else _np.zeros((count, 0), dtype=_np.float64))
    values = _core.mie_distribution(
        str(distribution), names, table,
        [] if radii is None else _doubles(radii, "radii").ravel().tolist(),
        [] if weights is None else _doubles(weights, "weights").ravel().tolist(),
        flat(wavelength), flat(m), flat(k), flat(medium), list(shape),
        [] if angles is None else _doubles(angles, "angles").ravel().tolist(),
        _boolean(cosines, "cosines"), str(normalization),
        _whole(moments, "moments", 0, MAX_MOMENTS), float(tolerance),
        _whole(max_sizes, "max_sizes", 30, 2**31 - 1, integral_float=True), threads,
        _inner_layers(layers),
    )
    out = {}
    for name, value in values.items():
        if name != "cosines":
            value = value.reshape(shape + value.shape[1:])
            if name in ("sizes", "evaluations"):
                value = value.astype(_np.int64)
            if value.ndim == 0:
                value = value.item()
        out[name] = value
    missed = ~_np.asarray(out["converged"])
    if missed.any():
        worst = float(_np.max(_np.asarray(out["error"])[missed]))
        where = "" if shape == () else f" in {int(missed.sum())} of {count} elements"
        _warnings.warn(IntegrationWarning(
            f"the size distribution did not reach the tolerance {float(tolerance):g} within "
            f"max_sizes = {max_sizes}{where}: its estimated relative error is up to {worst:.3g} "
            f"(see error and converged)"), stacklevel=2)
    return Result(out)


def even_angle_grid(count):
    """count angles in degrees evenly spaced from 0 to 180, both included, built so that the
    upper half mirrors the lower half exactly (which halves the cost of the angular sums).

    >>> import orvane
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
    Takes about a second; needs nothing beyond the module.

    >>> import io, orvane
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
