"""orvane.mie_layered: Mie scattering by spheres of concentric layers."""

import numpy as _np

from . import _core
from ._inputs import boolean as _boolean
from ._inputs import broadcast_shape as _broadcast_shape
from ._inputs import index_parts as _index_parts
from ._inputs import real_array as _doubles
from ._inputs import whole_number as _whole
from ._result import Result

#: The most layers a sphere may have.
MAX_LAYERS = _core.max_layer_count


def mie_layered(m, x=None, k=0.0, angles=None, normalization="one", cosines=False, moments=0,
                quantities=None, threads=None, *, radius=None, wavelength=None, medium=None,
                layers_first=False):
    """Mie scattering by spheres of concentric layers (a core in a shell, a coated bead, ...),
    in double precision, with every quantity mie gives.

    Arguments, as for mie, except that m, k and x (or radius) hold the layers along their last
    axis, from the core outwards, each layer's x (or radius) that of its outer surface and
    above the one inside it; the other axes broadcast as numpy arrays do, and so do wavelength
    and medium against them (without the layer axis):
        m, k           each layer's refractive index m - ik relative to the medium (m may be
                       complex, n - ik with k >= 0)
        x              each layer's outer size parameter 2 pi r n_medium / wavelength
        radius, wavelength, medium
                       in place of x (keywords): each layer's outer radius, the wavelength in
                       vacuum in the same unit, and the medium's real refractive index
        angles, normalization, cosines, moments, quantities, threads   as for mie
        layers_first   True when m, k and x (or radius) hold the layers along their first
                       axis instead, as a list [core, ..., outer layer] of per-layer values
                       does: [table(w), 1.33] for a core of an IndexTable in water

    Returns a Result as mie does, with the shape of the leading axes. One layer gives mie's
    values bit for bit. A refused sphere raises ValueError naming the element, the layer and
    the reason.

    Accuracy: about 1e-10 relative for cores down to a tenth of the outer size. What a
    smaller core adds holds to about 1e-15 of the whole, so that a core filling a share f of
    the volume (a soot core's Qabs in a water droplet) is good to about 1e-14 / f of
    itself at worst (measured: 1e-6 for a core of a thousandth of the radius).

    >>> import orvane
    >>> r = orvane.mie_layered([1.75 - 0.44j, 1.33], [5.0, 10.0])    # soot in a water shell
    >>> round(float(r.qext), 6), round(float(r.g), 6)
    (3.051203, 0.755278)
    >>> r = orvane.mie_layered([1.5, 1.33], [[2.0, 4.0], [3.0, 4.0]], angles=[0, 90, 180])
    >>> r.qext.shape, r.s11.shape
    ((2,), (2, 3))
    """
    from . import default_quantities

    given = [("m", m), ("k", k), ("x", x), ("radius", radius), ("wavelength", wavelength),
             ("medium", medium), ("angles", angles)]
    for name, value in given:
        if _np.ma.isMaskedArray(value):
            raise ValueError(f"mie_layered takes no masked arrays ({name} is one)")
    if x is not None and (radius is not None or wavelength is not None or medium is not None):
        raise ValueError("give either x, or radius and wavelength (and medium), not both")
    if x is None and (radius is None or wavelength is None):
        raise ValueError("give x (each layer's outer size parameter), or radius and wavelength "
                         "in one unit (and the medium's index)")
    if layers_first:
        m, k, x, radius = (None if v is None else _np.moveaxis(_np.asarray(v), 0, -1)
                           if _np.ndim(v) > 0 else v for v in (m, k, x, radius))
    m, k = _index_parts(m, k)
    size_name = "x" if x is not None else "radius"
    size = _doubles(x if x is not None else radius, size_name)
    shapes = [("m", m.shape), ("k", k.shape), (size_name, size.shape)]
    if x is None:
        wavelength = _doubles(wavelength, "wavelength")[..., None]
        medium = _doubles(1.0 if medium is None else medium, "medium")[..., None]
        shapes += [("wavelength", wavelength.shape), ("medium", medium.shape)]
    full = _broadcast_shape(shapes)
    if len(full) == 0 or full[-1] < 1:
        raise ValueError("the layers go along the last axis of m, k and x (or radius): "
                         "give at least one value per layer, [core, ..., outer layer]")
    if x is None:
        for name, value in (("radius", size), ("wavelength", wavelength), ("medium", medium)):
            bad = ~(_np.isfinite(value) & (value > 0))
            if bad.any():
                raise ValueError(f"the {name} must be a finite number above 0, not "
                                 f"{float(value[bad].flat[0])!r}")
        size = 2.0 * _np.pi * size * medium / wavelength
    layers = full[-1]
    shape = full[:-1]
    m, k, size = (_np.ascontiguousarray(_np.broadcast_to(v, full)).ravel() for v in (m, k, size))
    scalar_angle = False
    if angles is not None:
        angles = _doubles(angles, "angles")
        scalar_angle = angles.ndim == 0
        if scalar_angle:
            angles = angles.reshape(1)
        if angles.ndim > 1:
            angles = _np.broadcast_to(angles, shape + angles.shape[-1:])
        angles = _np.ascontiguousarray(angles)
    moments = _whole(moments, "moments", 0, _core.max_moment_count)
    cosines = _boolean(cosines, "cosines")
    if not isinstance(normalization, str):
        raise ValueError(f"normalization must be a name, not {normalization!r}")
    if quantities is None:
        quantities = default_quantities(angles, moments)
    elif isinstance(quantities, str):
        quantities = (quantities,)
    values = _core.mie_layered_spheres(m, k, size, list(shape), layers, angles,
                                       "cosine" if cosines else "degrees", normalization,
                                       moments, [str(q) for q in quantities], threads)
    if scalar_angle:
        values = {n: (v[..., 0] if v.ndim > len(shape) and n != "moments" else v)
                  for n, v in values.items()}
    return Result({n: v[()] for n, v in values.items()})
