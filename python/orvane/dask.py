"""orvane.mie on Dask: the same call, returning dask arrays, from a laptop to a cluster.

    >>> import dask, numpy, orvane.dask
    >>> m, x = numpy.meshgrid(numpy.linspace(1.3, 1.7, 200), numpy.geomspace(0.1, 100, 200),
    ...                       indexing="ij")
    >>> table = orvane.dask.mie(m, x, k=0.001, angles=orvane.even_angle_grid(37),
    ...                         quantities=["qext", "phase"])
    >>> qext, phase = dask.compute(table.qext, table.phase)     # numpy arrays
    >>> qext.shape, phase.shape
    ((200, 200), (200, 200, 37))

Without a client dask computes on the threads of this process. With a dask.distributed client
the same code runs on the cluster's workers, each of which must be able to import orvane
(Client("tcp://scheduler.example.org:8786") connects to a cluster's scheduler; a
LocalCluster is one on this machine):

    >>> from dask.distributed import Client, LocalCluster
    >>> with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster, \\
    ...         Client(cluster) as client:
    ...     qext = table.qext.compute()
    >>> bool((qext == orvane.mie(m, x, k=0.001).qext).all())
    True

Each block of spheres is one task that calls orvane.mie, so every value is bit for bit the
value orvane.mie gives for the same sphere, whatever the chunks and the workers.
"""

import re

import dask.array as _da
import numpy as _np

import orvane as _orvane
from orvane._inputs import real_array

__all__ = ["mie"]

# Spheres per block when the inputs are numpy arrays: large enough that a task costs far more
# than the scheduler spends on it, small enough to share out among many workers.
DEFAULT_BLOCK_SPHERES = 65536


def _in_whole_array(error, block_info):
    # orvane.mie names a bad sphere by its index in the block; the caller knows the whole array.
    match = re.match(r"element \[([0-9, ]*)\](.*)", str(error), re.S)
    if not match or not block_info or 0 not in block_info:
        return error
    local = [int(i) for i in match.group(1).split(",") if i.strip()]
    start = [begin for begin, _ in block_info[0]["array-location"]]
    if len(local) != len(start):
        return error
    index = ", ".join(str(a + b) for a, b in zip(local, start))
    return ValueError(f"element [{index}]{match.group(2)}")


def _block(*arrays, names, record_dtype, block_info=None, **options):
    try:
        values = _orvane.mie(**dict(zip(names, arrays)), quantities=record_dtype.names,
                             **options)
    except ValueError as error:
        raise _in_whole_array(error, block_info) from None
    out = _np.empty(arrays[0].shape, dtype=record_dtype)
    for name in record_dtype.names:
        out[name] = values[name]
    return out


def mie(m, x=None, k=0.0, angles=None, normalization="one", cosines=False, moments=0,
        quantities=None, chunks=None, threads=1, *, radius=None, wavelength=None, medium=None):
    """orvane.mie as dask arrays: a Result of lazy arrays, computed when asked for.

    m, x and k (or radius, wavelength and medium in place of x) are numbers, numpy arrays or
    dask arrays and broadcast as in orvane.mie; m may be complex (n - ik) as there. angles
    is one list for every sphere (numbers, not a dask array) or a single angle. The
    other arguments are those of orvane.mie. chunks rechunks the broadcast spheres (any form
    dask.array.rechunk takes); by default dask arrays keep their chunks and numpy inputs are
    cut into blocks of about 65536 spheres. threads is the number of threads each task uses:
    1 by default, since the workers already run many tasks at once (orvane.mie releases the
    interpreter lock).

    The quantities of one sphere are computed together, once, however many of the returned
    arrays are computed: compute them in one call (dask.compute(r.qext, r.g)) to share the
    work. Bad arguments raise ValueError at once; a bad sphere raises ValueError when the block
    holding it is computed, naming its index in the whole array.

    >>> import orvane.dask
    >>> r = orvane.dask.mie([1.33, 1.5], 10.0, angles=[0, 90, 180])
    >>> r.s11.shape, r.s11.compute().shape
    ((2, 3), (2, 3))
    """
    if angles is not None:
        angles = real_array(angles, "angles")
        if angles.ndim > 1:
            raise ValueError("orvane.dask.mie takes one list of angles for all spheres")
    options = dict(angles=angles, normalization=normalization, cosines=cosines, moments=moments,
                   threads=threads)
    spheres = {"m": m, "k": k}
    if x is not None or (radius is None and wavelength is None and medium is None):
        spheres["x"] = x
    if radius is not None or wavelength is not None or medium is not None:
        spheres.update(radius=radius, wavelength=wavelength, medium=medium)
    given = {n: v for n, v in spheres.items() if v is not None}
    # One sphere computed here checks every argument at once, with orvane.mie's own messages,
    # and gives the type and the per-sphere shape of every quantity.
    probe_spheres = {n: (1.5 if n in ("m", "x", "radius", "wavelength", "medium") else 0.0)
                     for n in given}
    probe = _orvane.mie(**probe_spheres, quantities=quantities, **options)
    dtype = _np.dtype([(name, value.dtype, _np.shape(value)) for name, value in probe.items()])

    all_numpy = not any(isinstance(v, _da.Array) for v in given.values())
    names = list(given)
    arrays = [_da.asarray(v, dtype=_np.complex128 if _np.iscomplexobj(v) else _np.float64)
              for v in given.values()]
    arrays = _da.broadcast_arrays(*arrays)
    if chunks is not None:
        arrays = [v.rechunk(chunks) for v in arrays]
    elif all_numpy:
        limit = DEFAULT_BLOCK_SPHERES * 8
        blocks = _da.zeros(arrays[0].shape, dtype=_np.float64, chunks=arrays[0].chunks)
        blocks = blocks.rechunk("auto", block_size_limit=limit)
        arrays = [v.rechunk(blocks.chunks) for v in arrays]

    records = _da.map_blocks(_block, *arrays, dtype=dtype,
                             meta=_np.empty((0,) * arrays[0].ndim, dtype=dtype),
                             names=names, record_dtype=dtype, **options)
    return _orvane.Result({name: records[name] for name in dtype.names})
