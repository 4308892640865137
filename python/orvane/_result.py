"""The result object the computing functions return."""

import numpy as _np


class Result:
    """Named values, one per quantity in the order asked for: read them by name (as
    attributes or keys), by position, or unpack them.

    >>> import orvane
    >>> r = orvane.mie(1.33, 10.0, quantities=["qext", "g"])
    >>> qext, g = r                       # unpacking gives the values, in the order asked
    >>> bool(qext == r.qext == r["qext"] == r[0]), "g" in r, r.keys()
    (True, True, ('qext', 'g'))

    ``dict(r)`` gives a plain dict of the values. A result pickles, copies and compares equal
    to another with the same names holding equal values (NaN equal to NaN), so it travels to
    the workers of a process pool or a Dask cluster and back.
    """

    __slots__ = ("_values",)

    def __init__(self, values):
        object.__setattr__(self, "_values", dict(values))

    def __getattr__(self, name):
        # Only ever called for a name that is no slot or method; during unpickling and copying
        # _values is not yet set, and asking for it must not recurse.
        if name.startswith("__") or name == "_values":
            raise AttributeError(name)
        try:
            return self._values[name]
        except KeyError:
            raise AttributeError(
                f"no quantity {name!r}; this result holds {', '.join(self._values)}"
            ) from None

    def __setattr__(self, name, value):
        raise AttributeError("a result is read-only")

    def __delattr__(self, name):
        raise AttributeError("a result is read-only")

    def __reduce__(self):
        return (Result, (self._values,))

    def __getitem__(self, key):
        """The value of a quantity by name ("qext") or by position (0, -1)."""
        if isinstance(key, str):
            try:
                return self._values[key]
            except KeyError:
                raise KeyError(
                    f"no quantity {key!r}; this result holds {', '.join(self._values)}"
                ) from None
        try:
            position = key.__index__()
        except AttributeError:
            raise TypeError(f"a result is read by a quantity's name or position, not by "
                            f"{type(key).__name__}") from None
        values = tuple(self._values.values())
        return values[position]

    def __contains__(self, name):
        return name in self._values

    def __iter__(self):
        """The values in order, so that `qext, g = orvane.mie(..., quantities=["qext", "g"])`
        unpacks them; keys() gives the names."""
        return iter(self._values.values())

    def __len__(self):
        return len(self._values)

    def __eq__(self, other):
        if not isinstance(other, Result):
            return NotImplemented
        if tuple(self._values) != tuple(other._values):
            return False
        return all(_same_values(a, other._values[n]) for n, a in self._values.items())

    __hash__ = None

    def keys(self):
        """The names of the quantities, in order."""
        return tuple(self._values)

    def items(self):
        """(name, value) pairs, in order."""
        return tuple(self._values.items())

    def values(self):
        """The values, in order."""
        return tuple(self._values.values())

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self._values))

    def __repr__(self):
        parts = []
        for name, value in self._values.items():
            shape = getattr(value, "shape", None)
            parts.append(f"{name}{list(shape) if shape else ''}")
        return f"Result({', '.join(parts)})"


def _same_values(a, b):
    if _np.ma.isMaskedArray(a) or _np.ma.isMaskedArray(b):
        mask = _np.ma.getmaskarray(a)
        if not _np.array_equal(mask, _np.ma.getmaskarray(b)):
            return False
        a, b = _np.ma.getdata(a)[~mask], _np.ma.getdata(b)[~mask]
    a, b = _np.asarray(a), _np.asarray(b)
    if a.shape != b.shape:
        return False
    if a.dtype.kind in "fc" or b.dtype.kind in "fc":
        return bool(_np.array_equal(a, b, equal_nan=True))
    return bool(_np.array_equal(a, b))
