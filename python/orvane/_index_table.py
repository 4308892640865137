"""orvane.IndexTable: a material's refractive index against the wavelength, from a table."""

import os as _os

import numpy as _np

from . import _core
from ._inputs import real_array as _doubles


class IndexTable:
    """A refractive index n - ik against the wavelength, read from a CSV table, for wavelength
    scans: calling it gives the complex index m - ik at each wavelength, which mie, mie_layered
    and mie_distribution take as m.

    The table (a file name, or an open text file) has comment lines starting with '#', a
    header naming the columns wavelength_UNIT (or "wavelength (UNIT)", UNIT one of nm, um, mm,
    cm, m), n and k in any order, and one row per wavelength, strictly increasing. n and k are
    interpolated linearly in the wavelength; a wavelength outside the table's range raises
    ValueError, and so does a table that cannot be read, naming its line:

    >>> import io, numpy as np, orvane
    >>> table = orvane.IndexTable(io.StringIO("# made up\\nwavelength_um,n,k\\n"
    ...                                       "0.4,1.6,0.001\\n0.5,1.58,0.002\\n"))
    >>> table.unit, table(0.45)
    ('um', (1.59-0.0015j))
    >>> w = np.linspace(0.4, 0.5, 3)                      # a wavelength scan
    >>> r = orvane.mie(table(w), radius=0.3, wavelength=w, quantities=["qext"])
    >>> r.qext.shape
    (3,)
    >>> core = orvane.mie_layered([table(w), np.full(3, 1.33)], radius=[0.1, 0.2],
    ...                           wavelength=w, layers_first=True, quantities=["qext"])
    >>> core.qext.shape
    (3,)
    >>> table(0.6)
    Traceback (most recent call last):
    ValueError: element []: the wavelength 0.6 lies outside the table's range 0.4 to 0.5 um
    """

    __slots__ = ("_core", "name")

    def __init__(self, source):
        if hasattr(source, "read"):
            text = source.read()
            self.name = getattr(source, "name", None)
        else:
            self.name = _os.fspath(source)
            with open(self.name, encoding="utf-8") as file:
                text = file.read()
        if isinstance(text, bytes):
            text = text.decode("utf-8")
        name = "" if not isinstance(self.name, str) else repr(self.name)
        self._core = _core.IndexTableCore.parse(text, name)

    @property
    def unit(self):
        """The unit of the wavelengths, "um" for micron and µm too."""
        return self._core.unit

    @property
    def wavelengths(self):
        return _np.asarray(self._core.wavelengths)

    @property
    def n(self):
        return _np.asarray(self._core.n)

    @property
    def k(self):
        return _np.asarray(self._core.k)

    def nk(self, wavelength):
        """n and k at each wavelength (in the table's unit): two arrays of its shape."""
        n, k = self._core.at(_doubles(wavelength, "wavelength"))
        return n[()], k[()]

    def __call__(self, wavelength):
        """The complex index n - ik at each wavelength (in the table's unit)."""
        n, k = self.nk(wavelength)
        return (n - 1j * k)[()]

    def __repr__(self):
        return (f"IndexTable({self.name!r}: {len(self._core.wavelengths)} wavelengths from "
                f"{self._core.wavelengths[0]} to {self._core.wavelengths[-1]} {self.unit})")
